#!/usr/bin/env python3
"""Writes the two model files of the import benchmark into a folder:

  grid.obj     one object of 2,000,000 triangles (a 1000 x 1000 grid of quadrangles, each
               written as two triangles, with normals), and
  many.gltf    100,000 small objects (a node each, with a mesh of its own: a box of 12
               triangles), the buffer beside it in many.bin.

Usage: make_models.py FOLDER
"""
import json
import os
import struct
import sys


def write_obj(path, side=1000):
    with open(path, "w") as out:
        out.write("o Grid\n")
        rows = []
        for j in range(side + 1):
            z = j / side * 10.0
            rows.append("".join("v %.5f 0 %.5f\n" % (i / side * 10.0, z) for i in range(side + 1)))
        out.write("".join(rows))
        out.write("vn 0 1 0\n")
        faces = []
        for j in range(side):
            line = []
            for i in range(side):
                a = j * (side + 1) + i + 1
                b, c, d = a + 1, a + side + 2, a + side + 1
                line.append("f %d//1 %d//1 %d//1\nf %d//1 %d//1 %d//1\n" % (a, d, c, a, c, b))
            faces.append("".join(line))
        out.write("".join(faces))


BOX_POINTS = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
BOX_FACES = [(0, 1, 3), (0, 3, 2), (4, 6, 7), (4, 7, 5), (0, 4, 5), (0, 5, 1),
             (2, 3, 7), (2, 7, 6), (0, 2, 6), (0, 6, 4), (1, 5, 7), (1, 7, 3)]


def write_gltf(path, count=100000):
    name = os.path.splitext(os.path.basename(path))[0] + ".bin"
    indices = struct.pack("<36H", *[i for f in BOX_FACES for i in f]) + b"\0\0\0\0"
    positions = struct.pack("<24f", *[c * 0.1 for p in BOX_POINTS for c in p])
    buffer = indices + positions
    views = [{"buffer": 0, "byteOffset": 0, "byteLength": 72},
             {"buffer": 0, "byteOffset": len(indices), "byteLength": len(positions)}]
    nodes, meshes, accessors = [], [], []
    side = 317
    for k in range(count):
        accessors.append({"bufferView": 0, "componentType": 5123, "count": 36, "type": "SCALAR"})
        accessors.append({"bufferView": 1, "componentType": 5126, "count": 8, "type": "VEC3",
                          "min": [0, 0, 0], "max": [0.1, 0.1, 0.1]})
        meshes.append({"primitives": [{"attributes": {"POSITION": 2 * k + 1},
                                       "indices": 2 * k, "material": k % 8}]})
        nodes.append({"name": "Box %d" % k, "mesh": k,
                      "translation": [(k % side) * 0.2, 0, (k // side) * 0.2]})
    materials = [{"name": "Paint %d" % m,
                  "pbrMetallicRoughness": {"baseColorFactor": [m / 8, 0.5, 1 - m / 8, 1],
                                           "metallicFactor": 0}} for m in range(8)]
    document = {"asset": {"version": "2.0"}, "scene": 0,
                "scenes": [{"nodes": list(range(count))}], "nodes": nodes, "meshes": meshes,
                "materials": materials, "accessors": accessors, "bufferViews": views,
                "buffers": [{"byteLength": len(buffer), "uri": name}]}
    with open(path, "w") as out:
        json.dump(document, out, separators=(",", ":"))
    with open(os.path.join(os.path.dirname(path), name), "wb") as out:
        out.write(buffer)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_obj(os.path.join(folder, "grid.obj"))
    write_gltf(os.path.join(folder, "many.gltf"))


if __name__ == "__main__":
    main()
