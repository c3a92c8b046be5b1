# Builds golden.lnk field by field from the Shell Link binary format, independently of the
# library's writer: header, target ID list, link info, ANSI string data, one extra data block.
import struct

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)

header = u32(0x4C) + bytes.fromhex('0114020000000000C000000000000046')
flags = 0x01 | 0x02 | 0x10 | 0x20 | 0x40  # ID list, link info, working dir, arguments, icon
header += u32(flags) + u32(0x20)
header += struct.pack('<QQQ', 0x01C0000000000001, 0x01C0000000000002, 0x01C0000000000003)
header += u32(0x1234) + struct.pack('<i', 3) + u32(7) + u16(0x0654) + bytes(10)

def item(body): return u16(len(body) + 2) + body
computer = item(b'\x1f\x50' + bytes.fromhex('E04FD020EA3A6910A2D808002B30309D'))
drive = item((b'\x2fC:\\\x00').ljust(23, b'\x00'))
folder = item(b'\x31\x00' + u32(0) + u32(0) + u16(0x10) + b'Tools\x00')
program = item(b'\x32\x00' + u32(0x1234) + u32(0) + u16(0x20) + b'tool.exe\x00\x00')
id_list = computer + drive + folder + program + u16(0)
id_list = u16(len(id_list)) + id_list

volume = u32(0x10 + 7) + u32(3) + u32(0x1A2B3C4D) + u32(0x10) + b'SYSTEM\x00'
base = b'C:\\Tools\\tool.exe\x00'
volume_offset = 0x1C
base_offset = volume_offset + len(volume)
suffix_offset = base_offset + len(base)
info_size = suffix_offset + 1
link_info = (u32(info_size) + u32(0x1C) + u32(1) + u32(volume_offset) + u32(base_offset) +
             u32(0) + u32(suffix_offset) + volume + base + b'\x00')

def text(s): return u16(len(s)) + s
strings = (text(b'C:\\Tools') + text(b'/quiet "D:\\Data\\in.txt"') +
           text(b'C:\\Windows\\system32\\shell32.dll'))
extra = u32(0x10) + u32(0xA0000005) + u32(0x26) + u32(0) + u32(0)

with open('golden.lnk', 'wb') as f:
    f.write(header + id_list + link_info + strings + extra)
