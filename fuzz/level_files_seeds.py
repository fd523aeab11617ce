#!/usr/bin/env python3
"""Writes the generated seeds of the level-file fuzz target into fuzz/corpus/level_files/:

amplified-level   a level of 4 vertices whose 40 faces each name one run of 201 mesh vertices,
                  every face in each of 40 models: 321,600 vertices to build from 7 KB.
unclosed-braces   an entities text of 900 blocks that never close (64 KB): read to the end of the
                  text for every block, it overran the time budget of fuzz/level_files.options.

Run from anywhere: python3 fuzz/level_files_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "level_files")

ENTITIES, TEXTURES, MODELS, VERTICES, MESH_VERTICES, FACES, LUMPS = 0, 1, 7, 10, 11, 13, 17


def level(lumps):
    """The file: magic, version 46, a directory of 17 entries, then the lumps in order."""
    offset = 8 + 8 * LUMPS
    directory, body = b"", b""
    for i in range(LUMPS):
        data = lumps.get(i, b"")
        directory += struct.pack("<ii", offset + len(body), len(data))
        body += data
    return b"IBSP" + struct.pack("<i", 46) + directory + body


def amplified():
    texture = b"textures/castle/stone".ljust(64, b"\0") + struct.pack("<ii", 0, 1)
    vertices = b""
    for x, y in ((0, 0), (128, 0), (128, 128), (0, 128)):
        # position, texture, lightmap, normal, colour
        vertices += struct.pack("<3f2f2f3f4B", x, y, 0, 0, 0, 0, 0, 0, 0, 1, 255, 255, 255, 255)
    run = 201
    mesh = struct.pack("<%di" % run, *([0, 1, 2] * (run // 3)))
    face = struct.pack("<8i", 0, -1, 1, 0, 4, 0, run, 0) + bytes(64) + struct.pack("<2i", 0, 0)
    faces = 40
    model = struct.pack("<6f", 0, 0, 0, 128, 128, 64) + struct.pack("<4i", 0, faces, 0, 0)
    return level({
        ENTITIES: b'{\n"classname" "worldspawn"\n}\n\0',
        TEXTURES: texture,
        MODELS: model * 40,
        VERTICES: vertices,
        MESH_VERTICES: mesh,
        FACES: face * faces,
    })


def unclosed():
    block = b'{\n"classname" "info_candle"\n"origin" "1e30 -1e999 nan"\n"angle" "1e999"\n'
    return level({ENTITIES: block * 900 + b"\0"})


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in (("amplified-level", amplified()), ("unclosed-braces", unclosed())):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
