#pragma once

// The calling convention of every interface operation and of the functions
// the system's COM services call: __stdcall on Windows (it decides who pops
// the arguments on 32-bit Windows and changes nothing on 64-bit), nothing on
// Linux, where only this program calls its interfaces.
#if defined(_WIN32)
#define QB_STDCALL __stdcall
#else
#define QB_STDCALL
#endif
