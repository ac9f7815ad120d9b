// Export macro of the command engine: the console and its registration are its only exports
// besides the service table.
#pragma once
#define CMDENGINE_API __attribute__((visibility("default")))
