// Export macro of the dependency-file library.
#pragma once
#define BUILDTRACK_API __attribute__((visibility("default")))
