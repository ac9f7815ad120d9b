// Export macro of the platform layer, the process-wide stand-in for the class library and the
// operating system services that every deliverable shares.
#pragma once
#define PLATFORM_API __attribute__((visibility("default")))
