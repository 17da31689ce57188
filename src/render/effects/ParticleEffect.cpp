/*
 * Simulates and draws one particle emitter on a fixed pool threaded as a doubly linked list, live
 * particles in front and dead ones behind. Update moves the live part first and then takes dead
 * entries from the tail to emit, so a new particle first moves on the following update. Fixed
 * settings come from the template, scalable ones from m_Running, which CopyFromTemplate fills;
 * each particle takes its own life and key sets at birth, so later changes to those reach only new
 * particles. Render builds quads facing the viewer, or hands over to RenderOriented when
 * LockDirection is set.
 */
#include "render/effects/ParticleEffect.h"

#include "core/PathFunctions.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/MathsUtil.h"
#include "engine/maths/Quaternion.h"
#include "render/effects/EffectManager.h"

#include <cmath>
#include <cstdio>

namespace {
// Both the default size and the mark for a width or height that is not in use. The test is for
// exact equality, so it has to match the 5.0 that Parse sets.
constexpr float kUnusedSize = 5.0f;
constexpr float kMaxSize = 255.0f;

Vector3 Turned(const Vector3& v, const Matrix4& r)
{
    Vector3 out;
    return Vec3TransformCoord(out, v, r);
}

// With keepUnused, keys at the 5.0 mark stay as they are, otherwise scaling would switch width and
// height on. For f = 2, a width of 10 becomes 20, 200 is capped at 255 and 5 stays 5. The steps
// derive from the values, so they are computed again at the end.
void ScaleSizes(ScalarKeys& keys, float f, bool keepUnused)
{
    for (int k = 0; k < 4; ++k) {
        float& v = keys.Value[k][0];
        if (keepUnused && v == kUnusedSize)
            continue;
        v = std::min(v * f, kMaxSize);
    }
    keys.ComputeSteps();
}

// Packs as ARGB, cutting off fractions: 255, 255, 128, 0 gives 0xFFFF8000. The components must lie
// in 0 to 255, because nothing is masked and a larger one would run into its neighbour.
uint32_t PackColour(float a, float r, float g, float b)
{
    return (uint32_t(int32_t(a)) << 24) | (uint32_t(int32_t(r)) << 16) | (uint32_t(int32_t(g)) << 8) | uint32_t(int32_t(b));
}
} // namespace

// ---- template ----

CParticleEffectTemplate::CParticleEffectTemplate(CEffectTemplate* owner) : CSubEffectTemplate(owner, SUBEFFECT_PARTICLE, "particle-effect")
{
    // Life is declared after the key sets but already holds its 2.0 here, since member
    // initialisers run before the constructor body.
    Colour.SetDefault(Life, 255.0f);
    Alpha.SetDefault(Life, 255.0f);
    Size.SetDefault(Life, kUnusedSize);
    Width.SetDefault(Life, kUnusedSize);
    Height.SetDefault(Life, kUnusedSize);
}

CParticleEffectTemplate::~CParticleEffectTemplate() = default;

void CParticleEffectTemplate::ComputeAllSteps()
{
    Colour.ComputeSteps();
    Alpha.ComputeSteps();
    Size.ComputeSteps();
    Width.ComputeSteps();
    Height.ComputeSteps();
}

// Stretches the key times by new life over old, so the curves keep their shape: going from 2 to 4
// seconds moves a key at 1 second to 2. Spin is the turn over a whole life, hence the new rate.
// The negated tests also turn away NaN.
void CParticleEffectTemplate::SetLife(float life)
{
    if (!(life > 0.0f) || !(Life > 0.0f))
        return;
    const float factor = life / Life;
    for (ScalarKeys* k : {&Alpha, &Size, &Width, &Height})
        k->ScaleTimes(factor);
    Colour.ScaleTimes(factor);
    Life = life;
    SpinRate = Spin / life;
}

void CParticleEffectTemplate::SetTexture(const std::string& name)
{
    TextureName = name;
    MakeLowerUmlaut(TextureName);
    // The running copy is built without an owner, so it gets no texture; drawing takes the texture
    // from the template.
    CEffectManager* manager = m_Owner ? m_Owner->m_Manager : nullptr;
    Texture = manager ? manager->GetTexture(TextureName) : nullptr;
}

// Works in place, so repeated calls multiply. The cap makes it irreversible: a size of 200 scaled
// by 2 and then by 0.5 ends at 127.5.
void CParticleEffectTemplate::ScaleBy(float f)
{
    Spread *= f;
    Gravity *= f;
    Speed *= f;
    Attract *= f;
    ScaleSizes(Size, f, false);
    ScaleSizes(Width, f, true);
    ScaleSizes(Height, f, true);
}

bool Particle::UsesWidthHeight() const
{
    for (int k = 0; k < 4; ++k)
        if (WidthSet.Value[k][0] != kUnusedSize || HeightSet.Value[k][0] != kUnusedSize)
            return true;
    return Width.Current[0] != kUnusedSize || Height.Current[0] != kUnusedSize;
}

// ---- running part ----

CParticleEffect::CParticleEffect(CEffect* effect, CParticleEffectTemplate* tmpl)
    : CSubEffect(effect, tmpl, SUBEFFECT_PARTICLE), m_Running(nullptr)
{
    // Everything starts dead and linked in array order. The list holds pointers into m_Pool, and
    // the vertex array has room for all particles at six vertices each.
    for (int32_t i = 0; i < POOL_SIZE; ++i) {
        m_Pool[i].Prev = i > 0 ? &m_Pool[i - 1] : nullptr;
        m_Pool[i].Next = i + 1 < POOL_SIZE ? &m_Pool[i + 1] : nullptr;
    }
    m_Head = &m_Pool[0];
    m_Tail = &m_Pool[POOL_SIZE - 1];
    m_Vertices.resize(size_t(POOL_SIZE) * 6);
}

void CParticleEffect::CopyFromTemplate()
{
    const CParticleEffectTemplate& t = Tmpl();
    m_Running.Spread = t.Spread;
    m_Running.Gravity = t.Gravity;
    m_Running.Speed = t.Speed;
    m_Running.Attract = t.Attract;
    m_Running.Colour = t.Colour;
    m_Running.Alpha = t.Alpha;
    m_Running.Size = t.Size;
    m_Running.Width = t.Width;
    m_Running.Height = t.Height;
    m_Running.Spin = t.Spin;
    m_Running.SpinRate = t.SpinRate;
    m_Running.Life = t.Life;
}

// Zero in m_LastTime and m_LastBurst means not set yet; the next Update fills in its own time.
// startMs counts as time already run, so 500 puts the emitter half a second in.
void CParticleEffect::Start(int32_t startMs)
{
    m_Active = true;
    m_LastTime = m_LastBurst = m_Carry = 0.0f;
    m_FirstEmission = true;
    m_Elapsed = float(startMs) * 0.001f;
}

// Ends emission only. Particles in flight live on through Update, and the returned count tells how
// many are left.
int32_t CParticleEffect::Stop()
{
    m_Active = false;
    return m_LiveCount;
}

void CParticleEffect::ApplyScale(float f) { m_Running.ScaleBy(f); }

// Changes the template itself and then copies it, which discards any earlier ApplyScale or SetLife
// on this running part.
void CParticleEffect::ApplyTemplateScale(float f)
{
    Tmpl().ScaleBy(f);
    CopyFromTemplate();
}

void CParticleEffect::SetLife(float life) { m_Running.SetLife(life); }

// At either end of the list the head or tail pointer takes the place of the missing neighbour.
// Both links are cleared so that the callers can attach the particle anew.
void CParticleEffect::Unlink(Particle* p)
{
    (p->Prev ? p->Prev->Next : m_Head) = p->Next;
    (p->Next ? p->Next->Prev : m_Tail) = p->Prev;
    p->Prev = p->Next = nullptr;
}

// Moves the particle to the tail, which keeps the dead ones together at the back; the loops over
// live particles stop at the first dead one and rely on this.
void CParticleEffect::KillParticle(Particle* p)
{
    p->Alive = false;
    --m_LiveCount;
    Unlink(p);
    p->Prev = m_Tail;
    (m_Tail ? m_Tail->Next : m_Head) = p;
    m_Tail = p;
}

void CParticleEffect::ReviveParticle(Particle* p)
{
    p->Alive = true;
    ++m_LiveCount;
    Unlink(p);
    p->Next = m_Head;
    (m_Head ? m_Head->Prev : m_Tail) = p;
    m_Head = p;
}

void CParticleEffect::Update(float t)
{
    const CParticleEffectTemplate& tmpl = Tmpl();
    // The first update after Start gets dt = 0, so a large clock value does not make a huge step.
    if (m_LastTime == 0.0f)
        m_LastTime = t;
    if (m_LastBurst == 0.0f)
        m_LastBurst = t;
    const float dt = t - m_LastTime;
    m_Elapsed += dt;
    // Without looping the emitter ends after its delay plus duration; the live particles are still
    // moved below.
    if (tmpl.Loop == 0 && m_Elapsed >= tmpl.Duration + tmpl.Start)
        m_Active = false;
    int32_t emit = 0;
    if (m_Active && m_Elapsed >= tmpl.Start) {
        if (tmpl.Burst) {
            if (t - m_LastBurst > tmpl.BurstDelay || m_FirstEmission) {
                emit = tmpl.Emit;
                m_FirstEmission = false;
                m_LastBurst = t;
            }
        } else {
            // The fraction that makes no whole particle is carried over. With Emit 10 and dt 0.25,
            // 2.5 gives 2 particles and carries 0.5, and the next equal step gives 3.
            const float e = float(tmpl.Emit) * dt + m_Carry;
            emit = int32_t(e);
            m_Carry = e - float(emit);
            // The first update has dt = 0 and would emit nothing, so one particle is forced to
            // appear at once.
            if (emit == 0 && m_FirstEmission)
                emit = 1;
            m_FirstEmission = false;
        }
    }
    for (Particle* p = m_Head; p && p->Alive;) {
        // Taken beforehand, because KillParticle relinks p at the tail and its Next no longer
        // leads through the live part.
        Particle* next = p->Next;
        if (!MoveParticle(*p, dt))
            KillParticle(p);
        p = next;
    }
    // Stops when no dead particle is left; the surplus is dropped and not made up later.
    for (Particle* p = m_Tail; p && !p->Alive && emit > 0; --emit) {
        Particle* prev = p->Prev;
        SpawnParticle(*p);
        ReviveParticle(p);
        p = prev;
    }
    m_LastTime = t;
}

void CParticleEffect::SpawnParticle(Particle& p)
{
    const CParticleEffectTemplate& tmpl = Tmpl();
    const Vector3& effectPos = m_Effect->GetPosition();
    const float a = m_Effect->GetRotationY();
    const Matrix4& r = m_Effect->GetRotationMatrix();
    // Both numbers are used again: the spread also shifts the move target, and r2 also varies the
    // spin.
    const float r1 = RandomSigned(), r2 = RandomSigned();
    const Vector3 spread(r2 * m_Running.Spread, 0.0f, r1 * m_Running.Spread);
    float yaw = tmpl.Yaw + RandomSigned() * tmpl.YawVar;
    const float pitch = tmpl.Pitch + RandomSigned() * tmpl.PitchVar;
    Vector3 pos(tmpl.Pos.x + spread.x, tmpl.Pos.y + spread.y, tmpl.Pos.z + spread.z);
    if (a != 0.0f) {
        yaw += a;
        p.Gravity = Turned(m_Running.Gravity, r);
        if (pos != Vector3())
            pos = Turned(pos, r);
    } else {
        p.Gravity = m_Running.Gravity;
    }
    pos += effectPos;
    // Type 2 emits from a ring. The particle sits at (cos yaw, sin yaw) while its level velocity
    // points along (-sin yaw, cos yaw), so it leaves along the tangent.
    if (tmpl.EmitterType == 2) {
        yaw += float(RandomInt(360)) * kDegToRad;
        pos.x += std::cos(yaw) * tmpl.EmitterRadius;
        pos.z += std::sin(yaw) * tmpl.EmitterRadius;
    }
    // Pitch is measured up from the ground plane: the default of a quarter turn gives (0, 1, 0),
    // straight up.
    Vector3 velocity(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    velocity *= m_Running.Speed;
    if (tmpl.Burst)
        velocity *= (RandomUnit() + 1.0f) * 0.5f;
    p.Position = pos;
    p.Velocity = velocity;
    p.Age = 0.0f;
    p.Life = m_Running.Life;
    p.ColourSet = m_Running.Colour;
    p.AlphaSet = m_Running.Alpha;
    p.SizeSet = m_Running.Size;
    p.WidthSet = m_Running.Width;
    p.HeightSet = m_Running.Height;
    p.Colour.Reset(p.ColourSet);
    p.Alpha.Reset(p.AlphaSet);
    p.Size.Reset(p.SizeSet);
    p.Width.Reset(p.WidthSet);
    p.Height.Reset(p.HeightSet);
    p.Rotation = 0.0f;
    // A negative rate asks for random spin: -3 with r2 = 0.5 gives -1.5, with r2 = -0.5 it gives
    // 1.5. A positive rate is the same for all particles.
    p.RotationSpeed = m_Running.SpinRate < 0.0f ? m_Running.SpinRate * r2 : m_Running.SpinRate;
    p.StartVelocity = velocity;
    p.StartPosition = pos;
    p.Acceleration = Vector3();
    // Solves start + v * l + a * l * l / 2 = target for a, so the particle arrives just as its
    // life ends. From 0 at speed 10 with life 2 and target 60, a is 2 * (60 - 20) / 4 = 20, and 20
    // + 40 reaches 60.
    if (m_Effect->HasMoveTarget() && p.Life > 0.0f) {
        const Vector3& target = m_Effect->GetMoveTarget();
        const float l = p.Life;
        p.Acceleration = Vector3(2.0f * ((target.x + spread.x) - pos.x - velocity.x * l) / (l * l),
                                 2.0f * ((target.y + spread.y) - pos.y - velocity.y * l) / (l * l),
                                 2.0f * ((target.z + spread.z) - pos.z - velocity.z * l) / (l * l));
    }
    p.SwirlAngle = yaw;
    p.SwirlSpeed = tmpl.Life > 0.0f ? tmpl.RotY / tmpl.Life : 0.0f;
    p.SwirlOffset = Vector3();
    p.SwirlCentre = a != 0.0f ? Turned(tmpl.Pos, r) : tmpl.Pos;
    p.SwirlCentre += effectPos;
    // Kept relative to the effect from here on; the drawing code adds the effect's current
    // position under the same condition, so the two must stay in step.
    if (tmpl.MoveWithObject && !m_Effect->HasMoveTarget()) {
        p.SwirlCentre -= effectPos;
        p.Position -= effectPos;
    }
}

bool CParticleEffect::MoveParticle(Particle& p, float dt)
{
    const CParticleEffectTemplate& tmpl = Tmpl();
    if (dt == 0.0f)
        return true;
    p.Age += dt;
    if (p.Age > p.Life)
        return false;
    // Accel stretches the time step of the flight only. Age and the key sets run on plain dt, so a
    // value of 2 moves faster without shortening life.
    const float e = dt * tmpl.Accel;
    if (m_Effect->HasMoveTarget()) {
        const float age = p.Age;
        p.Position = Vector3(p.StartPosition.x + p.StartVelocity.x * age + 0.5f * p.Acceleration.x * age * age,
                             p.StartPosition.y + p.StartVelocity.y * age + 0.5f * p.Acceleration.y * age * age,
                             p.StartPosition.z + p.StartVelocity.z * age + 0.5f * p.Acceleration.z * age * age);
    } else {
        // Takes off the last swirl offset to get back to the unswirled path; the new offset goes
        // on at the end. Without this the offsets would pile up.
        p.Position -= p.SwirlOffset;
        Vector3 step = p.Velocity;
        step *= e;
        p.Position += step;
        Vector3 g = p.Gravity;
        g *= 0.5f * e;
        if (m_Running.Attract != 0.0f) {
            Vector3 d(m_Effect->GetPosition().x + tmpl.Pos.x - p.Position.x, m_Effect->GetPosition().y + tmpl.Pos.y - p.Position.y,
                      m_Effect->GetPosition().z + tmpl.Pos.z - p.Position.z);
            if (!tmpl.AttractAxis[0])
                d.x = 0.0f;
            if (!tmpl.AttractAxis[1])
                d.y = 0.0f;
            if (!tmpl.AttractAxis[2])
                d.z = 0.0f;
            const float length = Vec3Length(d);
            // A particle exactly at the centre has no direction to be pulled in, and the division
            // would be by zero.
            if (length > 0.0f) {
                d *= m_Running.Attract * e / length;
                p.Velocity += d;
            }
        }
        if (p.SwirlSpeed != 0.0f) {
            p.SwirlCentre += g;
            p.SwirlAngle += e * p.SwirlSpeed;
            // The offset carries the particle to the current angle at its present distance from
            // the centre. For q = (3, 0, 4) the radius is 5, and at angle 0 the offset (2, 0, -4)
            // puts it at (5, 0, 0).
            const Vector3 q(p.Position.x - p.SwirlCentre.x, 0.0f, p.Position.z - p.SwirlCentre.z);
            const float radius = Vec3Length(q);
            p.SwirlOffset = Vector3(radius * std::cos(p.SwirlAngle) - q.x, 0.0f, radius * std::sin(p.SwirlAngle) - q.z);
        }
        p.Velocity += g;
        p.Position += p.SwirlOffset;
    }
    p.Colour.Advance(p.ColourSet, p.Age, dt);
    p.Alpha.Advance(p.AlphaSet, p.Age, dt);
    p.Size.Advance(p.SizeSet, p.Age, dt);
    if (p.UsesWidthHeight()) {
        p.Width.Advance(p.WidthSet, p.Age, dt);
        p.Height.Advance(p.HeightSet, p.Age, dt);
    }
    if (p.RotationSpeed != 0.0f)
        p.Rotation += dt * p.RotationSpeed;
    return true;
}

// Turns each centre into view space and lays the corners out flat there, so the quads face the
// viewer. Sizes are half extents: 5 draws a quad 10 wide. The buffer must hold six vertices per
// live particle.
int32_t CParticleEffect::FillVertices(ColouredVertex* out) const
{
    const CParticleEffectTemplate& tmpl = Tmpl();
    const Matrix4& m = m_Effect->GetWorldView();
    const bool carried = tmpl.MoveWithObject && !m_Effect->HasMoveTarget();
    static const float kU[6] = {0, 1, 1, 0, 0, 1}, kV[6] = {0, 0, 1, 1, 0, 1};
    static const float kX[6] = {-1, 1, 1, -1, -1, 1}, kY[6] = {1, 1, -1, -1, 1, -1};
    int32_t count = 0;
    for (const Particle* p = m_Head; p && p->Alive; p = p->Next) {
        Vector3 pos = p->Position;
        if (carried)
            pos += m_Effect->GetPosition();
        const bool separate = p->UsesWidthHeight();
        const float w = separate ? p->Width.Current[0] : p->Size.Current[0];
        const float h = separate ? p->Height.Current[0] : p->Size.Current[0];
        Vector3 c;
        Vec3TransformCoord(c, pos, m);
        const uint32_t colour = PackColour(p->Alpha.Current[0], p->Colour.Current[0], p->Colour.Current[1], p->Colour.Current[2]);
        const float s = p->Rotation != 0.0f ? std::sin(p->Rotation) : 0.0f;
        const float co = p->Rotation != 0.0f ? std::cos(p->Rotation) : 1.0f;
        ColouredVertex* v = out + 6 * count;
        for (int k = 0; k < 6; ++k) {
            const float x = kX[k] * w, y = kY[k] * h;
            v[k] = {c.x + x * co - y * s, c.y + x * s + y * co, c.z, colour, 0, kU[k], kV[k]};
        }
        ++count;
    }
    return count;
}

void CParticleEffect::Render()
{
    if (Tmpl().LockDirection) {
        RenderOriented();
        return;
    }
    CRenderDevice* device = m_Effect->GetManager()->GetDevice();
    const int32_t count = FillVertices(m_Vertices.data());
    if (count == 0 || !device)
        return;
    device->ApplyStateBlock(Tmpl().BlendAlpha ? EFFECT_STATE_ALPHA : EFFECT_STATE_ADDITIVE);
    if (IGfxDevice* d = device->GetD3DDevice())
        d->SetTexture(0, Tmpl().Texture ? Tmpl().Texture->texture : nullptr);
    device->DrawTriangleList(m_Vertices.data(), uint32_t(count) * 6);
}

// Builds the quads in world space with their upright axis along the emission direction, turned
// about that line toward the viewer. The direction leaves out the random variation, so all
// particles share one rotation.
void CParticleEffect::RenderOriented()
{
    const CParticleEffectTemplate& tmpl = Tmpl();
    CRenderDevice* device = m_Effect->GetManager()->GetDevice();
    if (!device || m_LiveCount == 0)
        return;
    float yaw = tmpl.Yaw;
    if (m_Effect->GetRotationY() != 0.0f)
        yaw += m_Effect->GetRotationY();
    Vector3 d(-std::sin(yaw) * std::cos(tmpl.Pitch), std::sin(tmpl.Pitch), std::cos(yaw) * std::cos(tmpl.Pitch));
    Quaternion q1, q2;
    QuatFromVectors(q1, Vector3(0.0f, 1.0f, 0.0f), d);
    Vector3 f;
    Vec3Rotate(f, Vector3(0.0f, 0.0f, -1.0f), q1);
    // Toward the viewer, with its share along the emission line taken out.
    const Matrix4& view = m_Effect->GetSavedView();
    Vector3 c(-view.m[0][2], -view.m[1][2], -view.m[2][2]);
    Vector3 along = d;
    along *= Vec3Dot(c, d);
    c -= along;
    Quaternion q = q1;
    // Looking straight along the emission line leaves nothing to turn toward and no length to
    // normalise, so the first rotation stands alone.
    if (Vec3Length(c) > 1e-6f) {
        Vec3Normalize(c, c);
        QuatFromVectors(q2, f, c);
        q *= q2;
    }
    const bool carried = tmpl.MoveWithObject && !m_Effect->HasMoveTarget();
    static const float kU[6] = {0, 1, 1, 0, 0, 1}, kV[6] = {0, 0, 1, 1, 0, 1};
    static const float kX[6] = {-1, 1, 1, -1, -1, 1}, kY[6] = {1, 1, -1, -1, 1, -1};
    int32_t count = 0;
    for (const Particle* p = m_Head; p && p->Alive; p = p->Next) {
        Vector3 pos = p->Position;
        if (carried)
            pos += m_Effect->GetPosition();
        const bool separate = p->UsesWidthHeight();
        const float w = separate ? p->Width.Current[0] : p->Size.Current[0];
        const float h = separate ? p->Height.Current[0] : p->Size.Current[0];
        const uint32_t colour = PackColour(p->Alpha.Current[0], p->Colour.Current[0], p->Colour.Current[1], p->Colour.Current[2]);
        const float s = std::sin(p->Rotation), co = std::cos(p->Rotation);
        ColouredVertex* v = m_Vertices.data() + 6 * count;
        for (int k = 0; k < 6; ++k) {
            const float x = kX[k] * w, y = kY[k] * h;
            Vector3 corner(x * co - y * s, x * s + y * co, 0.0f), turned;
            Vec3Rotate(turned, corner, q);
            v[k] = {pos.x + turned.x, pos.y + turned.y, pos.z + turned.z, colour, 0, kU[k], kV[k]};
        }
        ++count;
    }
    device->ApplyStateBlock(tmpl.BlendAlpha ? EFFECT_STATE_ALPHA : EFFECT_STATE_ADDITIVE);
    if (IGfxDevice* gd = device->GetD3DDevice())
        gd->SetTexture(0, tmpl.Texture ? tmpl.Texture->texture : nullptr);
    device->SetViewTransform(view);
    device->DrawTriangleList(m_Vertices.data(), uint32_t(count) * 6);
    // Back to identity, because the vertices of FillVertices are already in view space and would
    // otherwise be transformed twice.
    Matrix4 identity;
    device->SetViewTransform(Mat4Identity(identity));
}
