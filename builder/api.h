// Export macro of the builder libraries: besides its service table, each exports only the helper
// classes that the wizard links from it.
#pragma once
#define BUILDER_API __attribute__((visibility("default")))
