// Export macro of uicommon: only the declared interface of the library is visible outside it.
#pragma once
#define UICOMMON_API __attribute__((visibility("default")))
