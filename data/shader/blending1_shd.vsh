vs.1.1
; Depth of a skinned vertex with 1 bone influence(s).
; c0 (1/(far-near), 1, far, 1020.01)   c1 light direction (x, y, z, 0)
; c2 ambient colour   c3 diffuse colour   c4-c7 world*view (transposed)
; c8-c11 projection (transposed)   c12-c15 world (transposed)
; c16.. bone matrices, four registers each (transposed)
; v0 position  v1 blend weights  v2 bone palette (D3DCOLOR)  v3 normal  v4 uv  v5 face normal
mul r1, v2.zyxw, c0.wwww
mov a0.x, r1.x
m4x3 r0.xyz, v0, c[a0.x + 16]
m3x3 r2.xyz, v3, c[a0.x + 16]
mov r0.w, c0.y
m4x4 r3, r0, c4
m4x4 oPos, r3, c8
mov oFog.x, r3.z
sub r5.x, r3.z, c0.z
mad r5.x, r5.x, c0.x, c0.y
mov oD0, r5.xxxx
