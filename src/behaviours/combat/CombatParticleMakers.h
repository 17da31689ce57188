#pragma once
// The world's effect kinds whose classes belong to the combat behaviours (arrows, cannonballs,
// dynamite, the medicine man's explosion and storm, the pest cloud): the world's record cannot
// name them, so they are entered into its table of makers here. Every handle manager enters them
// when it is made, before anything it loads or creates asks for one.
//
// Threads: any; the first call enters them.

// Enters them once; later calls do nothing.
void EnterCombatParticleMakers();
