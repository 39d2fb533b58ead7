// The Windows headers of the SetupAPI, HID and kernel calls, in the order they need each other.
#pragma once

#include <windows.h>

#include <setupapi.h>

// MinGW-w64's HID headers declare C functions without saying so to C++; hidsdi.h brings the
// usages and hidpi.h in their order.
extern "C" {
#include <hidsdi.h>
}
