// Export macro of devdata: only the declared interface of the library is visible outside it.
#pragma once
#define DEVDATA_API __attribute__((visibility("default")))
