// The access code of the engine's internal mode: a setting of the installation, never a text
// compiled into the engine.
#pragma once
#include <string>

/// The "Internal Access Code" of the machine hive's "SOFTWARE\Nexora\Command Engine" key; empty
/// when the installation sets none, so that the internal mode cannot be switched on.
std::string InternalAccessCode();
