#pragma once
// The drawing of the game's decorative world effects: a bird circling above its place, a fish
// swarm below the water, waves rolling onto a coast. It reads their kept state and changes
// nothing; the game decides whether the fog of war shows them, the drawing whether they are on
// screen.
class C3DObject;
class CModelManager;
class CRenderDevice;
class CWorldParticle;
struct KeptMesh;

// The model to draw of a kept model: the instance the game made, else the models' shared
// instance of its file (a game without models, or a savegame read before they were there).
C3DObject* KeptModel(CModelManager* models, const KeptMesh& kept);

// False for a particle of another kind (nothing drawn). A kept model the game could not make
// (a savegame read before its models) is drawn as the models' shared instance of its file.
bool DrawDecorativeEffect(CRenderDevice& device, CModelManager* models, const CWorldParticle& particle);
