vs.1.1
; Shadow caster, skinned vertex with 1 bone influence(s).
; c0 (1/(far-near), 1, far, 1020.01)   c1 light direction (x, y, z, 0)
; c2 ambient colour   c3 diffuse colour   c4-c7 world*view (transposed)
; c8-c11 projection (transposed)   c12-c15 world (transposed)
; c16.. bone matrices, four registers each (transposed): the rotation, the rest position in
;   the w of the first three registers and the animated position in the fourth; a vertex
;   moves to (v - rest) turned, plus the animated position
; v0 position  v1 blend weights  v2 bone palette (D3DCOLOR)  v3 normal  v4 uv  v5 face normal
mul r1, v2.zyxw, c0.wwww
mov a0.x, r1.x
mov r8.x, c[a0.x + 16].w
mov r8.y, c[a0.x + 17].w
mov r8.z, c[a0.x + 18].w
sub r8.xyz, v0, r8
m3x3 r0.xyz, r8, c[a0.x + 16]
add r0.xyz, r0, c[a0.x + 19]
m3x3 r2.xyz, v3, c[a0.x + 16]
mov r0.w, c0.y
m4x4 r3, r0, c4
m4x4 oPos, r3, c8
mov oFog.x, r3.z
mov oD0, c3
mov oT0.xy, v4
