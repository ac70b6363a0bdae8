#!/usr/bin/env python3
"""Writes the light-profile preview scene: preview/iespreview.zvs and its two mesh files in
preview/iespreview/.

The scene is a small room (4 m wide, 3 m deep, 3 m high, open towards the camera) with grey
walls, lit only by a 10 cm square lamp that hangs under the ceiling 40 cm before the back wall
and faces the floor. The lamp's model carries the light profile, so the profile draws its cone
on the back wall and its pool on the floor. The plug-in replaces the profile's path for every
preview; everything else stays as written here. Run it from the repository root; the files are
committed.
"""
import os
import struct

MAGIC = b"\x6f\x43\x53\x00"


def mesh_bytes(material, quads):
    """A mesh file of quadrangles (four corners each, counter-clockwise seen from the front)."""
    verts, triangles = [], []
    for quad in quads:
        base = len(verts)
        verts.extend(quad)
        # The front is where cross(b - a, c - a) points.
        triangles.append((base, base + 1, base + 2))
        triangles.append((base, base + 2, base + 3))
    uvs = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    out = bytearray(MAGIC)
    out += struct.pack("<II", 1, 1)  # format version, one UV set
    name = material.encode()
    out += struct.pack("<II", 1, len(name)) + name
    out += struct.pack("<II", 1, len(b"default")) + b"default" + struct.pack("<I", 0)
    out += struct.pack("<I", len(verts))
    for v in verts:
        out += struct.pack("<fff", *v)
    out += struct.pack("<I", 0)  # no normals
    out += struct.pack("<I", len(uvs))
    for uv in uvs:
        out += struct.pack("<ff", *uv)
    out += struct.pack("<I", len(triangles))
    for i, t in enumerate(triangles):
        corners = (0, 1, 2) if i % 2 == 0 else (0, 2, 3)
        out += struct.pack("<7I", *t, *corners, 0)
    return bytes(out)


def room():
    x0, x1, y0, y1, z0, z1 = -2.0, 2.0, -1.0, 2.0, 0.0, 3.0
    return [
        # floor, facing up
        [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)],
        # ceiling, facing down
        [(x0, y0, z1), (x0, y1, z1), (x1, y1, z1), (x1, y0, z1)],
        # back wall, facing the camera (-y)
        [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)],
        # left wall, facing +x
        [(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)],
        # right wall, facing -x
        [(x1, y0, z0), (x1, y0, z1), (x1, y1, z1), (x1, y1, z0)],
    ]


def lamp():
    h = 0.05
    # Facing down (-z), centred on the model's position.
    return [[(-h, -h, 0.0), (-h, h, 0.0), (h, h, 0.0), (h, -h, 0.0)]]


SCENE = """<?xml version="1.0" ?>
<!--The light-profile preview of the light tag. The plug-in writes the light profile's path into
the lamp's ies_profile before each preview; the rest is this file's own.-->
<scene>
    <renderer_settings>
        <metropolis>false</metropolis>
        <bidirectional>true</bidirectional>
        <halt_time>-1.000000</halt_time>
        <halt_samples_per_pixel>64.000000</halt_samples_per_pixel>
        <logging>false</logging>
        <save_untonemapped_exr>false</save_untonemapped_exr>
        <save_tonemapped_exr>false</save_tonemapped_exr>
        <save_zvi>false</save_zvi>
        <auto_choose_num_threads>true</auto_choose_num_threads>
        <width>240</width>
        <height>180</height>
    </renderer_settings>
    <camera>
        <aspect_ratio>1.333333</aspect_ratio>
        <exposure_duration>0.050000</exposure_duration>
        <pos>0.000000 -1.900000 1.400000</pos>
        <up>0.000000 0.000000 1.000000</up>
        <forwards>0.000000 1.000000 0.000000</forwards>
        <focus_distance>3.900000</focus_distance>
        <sensor_width>0.036000</sensor_width>
        <lens_sensor_dist>0.030000</lens_sensor_dist>
        <aperture_radius>0.000100</aperture_radius>
        <white_balance>D65</white_balance>
    </camera>
    <tonemapping>
        <reinhard>
            <pre_scale>3.000000</pre_scale>
            <post_scale>1.000000</post_scale>
            <burn>10.000000</burn>
        </reinhard>
    </tonemapping>
    <material>
        <name>previewRoom</name>
        <diffuse>
            <albedo>
                <constant>
                    <rgb>
                        <rgb>0.600000 0.600000 0.600000</rgb>
                        <gamma>2.200000</gamma>
                    </rgb>
                </constant>
            </albedo>
        </diffuse>
    </material>
    <material>
        <name>defaultLight</name>
        <diffuse>
            <albedo>
                <constant>
                    <rgb>
                        <rgb>0.000000 0.000000 0.000000</rgb>
                        <gamma>2.200000</gamma>
                    </rgb>
                </constant>
            </albedo>
            <base_emission>
                <constant>
                    <rgb>
                        <rgb>1.000000 1.000000 1.000000</rgb>
                        <gamma>2.200000</gamma>
                    </rgb>
                </constant>
            </base_emission>
            <layer>0</layer>
        </diffuse>
    </material>
    <mesh>
        <name>room.zvmesh</name>
        <normal_smoothing>false</normal_smoothing>
        <external>
            <path>iespreview\\room.zvmesh</path>
        </external>
    </mesh>
    <mesh>
        <name>lamp.zvmesh</name>
        <normal_smoothing>false</normal_smoothing>
        <external>
            <path>iespreview\\lamp.zvmesh</path>
        </external>
    </mesh>
    <model>
        <!--Room-->
        <scale>1.000000</scale>
        <mesh_name>room.zvmesh</mesh_name>
        <pos>0.000000 0.000000 0.000000</pos>
        <rotation>
            <matrix>1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000</matrix>
        </rotation>
    </model>
    <model>
        <!--Lamp-->
        <scale>1.000000</scale>
        <mesh_name>lamp.zvmesh</mesh_name>
        <pos>0.000000 1.600000 2.950000</pos>
        <rotation>
            <matrix>1.00000000 0.00000000 0.00000000 0.00000000 1.00000000 0.00000000 0.00000000 0.00000000 1.00000000</matrix>
        </rotation>
        <emission_scale>
            <material_name>defaultLight</material_name>
            <measure>luminous_flux</measure>
            <value>800.000000</value>
        </emission_scale>
        <ies_profile>
            <material_name>defaultLight</material_name>
            <path>..\\presets\\default.ies</path>
        </ies_profile>
    </model>
</scene>
"""


def main():
    os.makedirs("preview/iespreview", exist_ok=True)
    with open("preview/iespreview/room.zvmesh", "wb") as out:
        out.write(mesh_bytes("previewRoom", room()))
    with open("preview/iespreview/lamp.zvmesh", "wb") as out:
        out.write(mesh_bytes("defaultLight", lamp()))
    with open("preview/iespreview.zvs", "w", newline="\n") as out:
        out.write(SCENE)


if __name__ == "__main__":
    main()
