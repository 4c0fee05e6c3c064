#!/usr/bin/env python3
"""Writes the binary seed files of the PNG and DDS fuzz targets (tests/fuzz/seeds/png, dds): small
images of every colour type and format the readers take, so fuzzing starts from valid files."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fuzz', 'seeds')


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def png(width, height, colour_type, depth, channels, extra=b'', interlace=0):
    row_bytes = (width * channels * depth + 7) // 8
    rows = b''.join(b'\0' + bytes((x * 37 + y * 11) & 0xff for x in range(row_bytes)) for y in range(height))
    header = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, interlace)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def dds(width, height, fourcc=None, bits=32, mipmaps=1, cube=False):
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if mipmaps > 1 else 0)
    if fourcc:
        pixel = struct.pack('<II4sIIIII', 32, 0x4, fourcc, 0, 0, 0, 0, 0)
        block = 8 if fourcc in (b'DXT1', b'ATI1') else 16
        sizes = [max(1, (max(1, width >> m) + 3) // 4) * max(1, (max(1, height >> m) + 3) // 4) * block for m in range(mipmaps)]
    else:
        masks = {32: (0xff0000, 0xff00, 0xff, 0xff000000), 24: (0xff0000, 0xff00, 0xff, 0)}[bits]
        pixel = struct.pack('<II4sIIIII', 32, 0x40 | (0x1 if masks[3] else 0), b'\0\0\0\0', bits, *masks)
        sizes = [max(1, width >> m) * max(1, height >> m) * bits // 8 for m in range(mipmaps)]
    caps2 = 0xfe00 if cube else 0
    header = struct.pack('<IIIIIII', 124, flags, height, width, 0, 0, mipmaps) + b'\0' * 44 + pixel
    header += struct.pack('<IIIII', 0x1000 | (0x400000 if mipmaps > 1 else 0) | (0x8 if cube else 0), caps2, 0, 0, 0)
    surfaces = 6 if cube else 1
    data = b''.join(bytes((i * 7) & 0xff for i in range(s)) for _ in range(surfaces) for s in sizes)
    return b'DDS ' + header + data


def write(folder, name, data):
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    with open(os.path.join(ROOT, folder, name), 'wb') as f:
        f.write(data)


palette = chunk(b'PLTE', bytes(range(48))) + chunk(b'tRNS', bytes([0, 128, 255]))
write('png', 'grey1.png', png(9, 5, 0, 1, 1))
write('png', 'grey16.png', png(4, 4, 0, 16, 1))
write('png', 'greyalpha.png', png(4, 3, 4, 8, 2))
write('png', 'rgb.png', png(5, 4, 2, 8, 3, chunk(b'tEXt', b'Comment\0seed')))
write('png', 'rgba16.png', png(3, 3, 6, 16, 4))
write('png', 'palette.png', png(6, 2, 3, 4, 1, palette))
write('png', 'interlaced.png', png(8, 8, 6, 8, 4, interlace=1))
write('dds', 'rgba.dds', dds(8, 4, bits=32, mipmaps=4))
write('dds', 'rgb.dds', dds(4, 4, bits=24))
write('dds', 'bc1.dds', dds(16, 8, b'DXT1', mipmaps=3))
write('dds', 'bc3.dds', dds(8, 8, b'DXT5', mipmaps=2))
write('dds', 'bc4.dds', dds(4, 4, b'ATI1'))
write('dds', 'bc5cube.dds', dds(4, 4, b'ATI2', cube=True))
