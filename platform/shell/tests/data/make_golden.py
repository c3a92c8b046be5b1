# Builds the sample links field by field from the Shell Link binary format, independently of the
# library's writer.
#   golden.lnk: header, target ID list, link info, ANSI string data, one extra data block.
#   unicode.lnk: Unicode strings (one with characters the ANSI code page lacks), link info with
#     its Unicode paths, an environment-variable target block, an icon environment block and a
#     console code-page block.
#   env_only.lnk: no ID list and no link info; the target is only in the environment block.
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

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x10
HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x20, 0x40, 0x80
HAS_EXP_STRING, HAS_EXP_ICON = 0x200, 0x4000

def header(flags):
    h = u32(0x4C) + bytes.fromhex('0114020000000000C000000000000046')
    h += u32(flags) + u32(0x20)
    h += struct.pack('<QQQ', 0x01C0000000000001, 0x01C0000000000002, 0x01C0000000000003)
    return h + u32(0x200) + struct.pack('<i', 0) + u32(1) + u16(0) + bytes(10)

def wide(s): return s.encode('utf-16-le')

def text(s): return u16(len(s.encode('utf-16-le')) // 2) + wide(s)

def target_block(signature, target):
    ansi = target.encode('cp1252', 'replace').ljust(260, b'\x00')
    return u32(0x314) + u32(signature) + ansi + wide(target).ljust(520, b'\x00')

program = item(b'\x32\x00' + u32(0x200) + u32(0) + u16(0x20) + b'CAFE~1.EXE\x00\x00')
id_list = computer + drive + folder + program + u16(0)
id_list = u16(len(id_list)) + id_list

# Link info with a header of 0x24 bytes: the Unicode local base path and suffix follow.
volume = u32(0x10 + 7) + u32(3) + u32(0x1A2B3C4D) + u32(0x10) + b'SYSTEM\x00'
base = 'C:\\Tools\\Caf\u00e9 \u4e2d.exe'
base_ansi = base.encode('cp1252', 'replace') + b'\x00'
volume_offset = 0x24
base_offset = volume_offset + len(volume)
suffix_offset = base_offset + len(base_ansi)
base_unicode_offset = suffix_offset + 1
suffix_unicode_offset = base_unicode_offset + len(wide(base)) + 2
info_size = suffix_unicode_offset + 2
link_info = (u32(info_size) + u32(0x24) + u32(1) + u32(volume_offset) + u32(base_offset) +
             u32(0) + u32(suffix_offset) + u32(base_unicode_offset) + u32(suffix_unicode_offset) +
             volume + base_ansi + b'\x00' + wide(base) + u16(0) + u16(0))

flags = (HAS_ID_LIST | HAS_LINK_INFO | HAS_NAME | HAS_WORKING_DIR | HAS_ARGUMENTS |
         HAS_ICON_LOCATION | IS_UNICODE | HAS_EXP_STRING | HAS_EXP_ICON)
strings = (text('Caf\u00e9 \u4e2d') + text('C:\\Tools') + text('/q') +
           text('%SystemRoot%\\system32\\shell32.dll'))
extra = (target_block(0xA0000001, '%SystemDrive%\\Tools\\old.exe') +
         target_block(0xA0000007, '%SystemRoot%\\system32\\shell32.dll') +
         u32(0x0C) + u32(0xA0000004) + u32(1252))
with open('unicode.lnk', 'wb') as f:
    f.write(header(flags) + id_list + link_info + strings + extra + u32(0))

flags = HAS_ARGUMENTS | IS_UNICODE | HAS_EXP_STRING
with open('env_only.lnk', 'wb') as f:
    f.write(header(flags) + text('/x') + target_block(0xA0000001, '%SystemRoot%\\notepad.exe') +
            u32(0))
