vs.1.1
; Skinned vertex with 4 bone influence(s).
; c0 (1/(far-near), 1, far, 1020.01)   c1 light direction (x, y, z, 0)
; c2 ambient colour   c3 diffuse colour   c4-c7 world*view (transposed)
; c8-c11 projection (transposed)   c12-c15 world (transposed)
; c16.. bone matrices, four registers each (transposed): the rotation, the rest position in
;   the w of the first three registers and the animated position in the fourth; a vertex
;   moves to (v - rest) turned, plus the animated position
; v0 position  v1 blend weights  v2 bone palette (D3DCOLOR)  v3 normal  v4 uv  v5 face normal
mul r1, v2.zyxw, c0.wwww
mov r7.w, c0.y
mov a0.x, r1.x
mov r8.x, c[a0.x + 16].w
mov r8.y, c[a0.x + 17].w
mov r8.z, c[a0.x + 18].w
sub r8.xyz, v0, r8
m3x3 r0.xyz, r8, c[a0.x + 16]
add r0.xyz, r0, c[a0.x + 19]
m3x3 r2.xyz, v3, c[a0.x + 16]
mul r0.xyz, r0, v1.x
mul r2.xyz, r2, v1.x
sub r7.w, r7.w, v1.x
mov a0.x, r1.y
mov r8.x, c[a0.x + 16].w
mov r8.y, c[a0.x + 17].w
mov r8.z, c[a0.x + 18].w
sub r8.xyz, v0, r8
m3x3 r3.xyz, r8, c[a0.x + 16]
add r3.xyz, r3, c[a0.x + 19]
m3x3 r4.xyz, v3, c[a0.x + 16]
mad r0.xyz, r3, v1.y, r0
mad r2.xyz, r4, v1.y, r2
sub r7.w, r7.w, v1.y
mov a0.x, r1.z
mov r8.x, c[a0.x + 16].w
mov r8.y, c[a0.x + 17].w
mov r8.z, c[a0.x + 18].w
sub r8.xyz, v0, r8
m3x3 r3.xyz, r8, c[a0.x + 16]
add r3.xyz, r3, c[a0.x + 19]
m3x3 r4.xyz, v3, c[a0.x + 16]
mad r0.xyz, r3, v1.z, r0
mad r2.xyz, r4, v1.z, r2
sub r7.w, r7.w, v1.z
mov a0.x, r1.w
mov r8.x, c[a0.x + 16].w
mov r8.y, c[a0.x + 17].w
mov r8.z, c[a0.x + 18].w
sub r8.xyz, v0, r8
m3x3 r3.xyz, r8, c[a0.x + 16]
add r3.xyz, r3, c[a0.x + 19]
m3x3 r4.xyz, v3, c[a0.x + 16]
mad r0.xyz, r3, r7.w, r0
mad r2.xyz, r4, r7.w, r2
mov r0.w, c0.y
m4x4 r3, r0, c4
m4x4 oPos, r3, c8
mov oFog.x, r3.z
m3x3 r4.xyz, r2, c12
dp3 r4.w, r4, r4
rsq r4.w, r4.w
mul r4.xyz, r4, r4.w
dp3 r5.x, r4, -c1
max r5.x, r5.x, c1.w
mad oD0.xyz, c3, r5.x, c2
mov oD0.w, c3.w
mov oT0.xy, v4
