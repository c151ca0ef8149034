#!/usr/bin/python3
"""Loads libSKF.so as the tool does and lists the plugged keys; prints one name a line."""
import ctypes
import sys


class FuncList(ctypes.Structure):
    # A 32-bit version, then the function pointers in the standard's order.
    _fields_ = [("version", ctypes.c_uint32),
                ("wait_for_dev_event", ctypes.c_void_p),
                ("cancel_wait_for_dev_event", ctypes.c_void_p),
                ("enum_dev", ctypes.c_void_p)]


def main():
    lib = ctypes.CDLL(sys.argv[1])
    funcs = ctypes.POINTER(FuncList)()
    if lib.SKF_GetFuncList(ctypes.byref(funcs)) != 0:
        sys.exit("SKF_GetFuncList failed")
    enum_dev = ctypes.CFUNCTYPE(ctypes.c_uint32, ctypes.c_int32, ctypes.c_char_p,
                                ctypes.POINTER(ctypes.c_uint32))(funcs.contents.enum_dev)
    size = ctypes.c_uint32(0)
    rc = enum_dev(1, None, ctypes.byref(size))
    if rc != 0:
        sys.exit("SKF_EnumDev failed: 0x%08X" % rc)
    buf = ctypes.create_string_buffer(size.value)
    rc = enum_dev(1, buf, ctypes.byref(size))
    if rc != 0:
        sys.exit("SKF_EnumDev failed: 0x%08X" % rc)
    for name in buf.raw[:size.value].split(b"\0"):
        if name:
            print(name.decode())


main()
