// The Media Foundation and codec GUIDs the decoder uses, defined here once
// instead of linking the system's GUID libraries.
#include <initguid.h>

#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
