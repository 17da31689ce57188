vs.1.1
; Depth of a rigid vertex in the model's space.
; c0 (1/(far-near), 1, far, 1020.01)   c4-c7 world*view (transposed)   c8-c11 projection (transposed)
; v0 position  v3 normal  v5 face normal
mov r0.xyz, v0
mov r0.w, c0.y
m4x4 r3, r0, c4
m4x4 oPos, r3, c8
mov oFog.x, r3.z
sub r5.x, r3.z, c0.z
mad r5.x, r5.x, c0.x, c0.y
mov oD0, r5.xxxx
