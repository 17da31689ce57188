#pragma once
// Message ids of the behaviours and of the object itself: message number * 256 + the
// property id of the receiver (127: the object itself). Names are the ones the debug trace
// prints, so keep them as they are.
#include <cstdint>

// 0: walking
inline constexpr int32_t PMSG_PTTOPT_FINDTO = 0x200;
inline constexpr int32_t PMSG_PTTOPT_FINDTOTREE = 0x300;
inline constexpr int32_t PMSG_PTTOPT_PATH = 0x500;
inline constexpr int32_t PMSG_PTTOPT_WALK_WAIT = 0x700;
inline constexpr int32_t PMSG_PTTOPT_RESOLVE_COLL = 0x800;
inline constexpr int32_t PMSG_PTTOPT_GETPPHANDLE_1X1 = 0xB00;
inline constexpr int32_t PMSG_PTTOPT_ABORT = 0xC00;
inline constexpr int32_t PMSG_PTTOPT_GETSPEED = 0xD00;
inline constexpr int32_t PMSG_PTTOPT_SETPPHANDLE_NXN = 0xF00;
inline constexpr int32_t PMSG_PTTOPT_GETPPHANDLE_NXN = 0x1400;

// 1: construct building
inline constexpr int32_t PMSG_CONSTRUCT_BUILDING = 0x101;
inline constexpr int32_t PMSG_CONSTRUCT_BUILDING_START = 0x201;
inline constexpr int32_t PMSG_CONSTRUCT_BUILDING_ABORT = 0x301;
inline constexpr int32_t PMSG_CONSTRUCT_BUILDING_CHECKPOS = 0x401;
inline constexpr int32_t PMSG_CONSTRUCT_BUILDING_GOTO = 0x501;

// 2: stand
inline constexpr int32_t PMSG_STAND_GET_ANIM = 0x102;
inline constexpr int32_t PMSG_STAND_SHOW_STAND_ANIM = 0x202;
inline constexpr int32_t PMSG_STAND_SETONWATER = 0x302;
inline constexpr int32_t PMSG_STAND_UNSETONWATER = 0x402;

// 3: building
inline constexpr int32_t PMSG_BUILDING_STARTBUILD = 0x103;
inline constexpr int32_t PMSG_BUILDING_BUILDTICK = 0x203;
inline constexpr int32_t PMSG_BUILDING_GETGOLD = 0x303;
inline constexpr int32_t PMSG_BUILDING_GETHARVESTINGPOS = 0x503;
inline constexpr int32_t PMSG_BUILDING_IS_HARVESTINGPOS_FREE = 0x603;
inline constexpr int32_t PMSG_BUILDING_REG_HARVESTINGPOS_HANDLE = 0x803;
inline constexpr int32_t PMSG_BUILDING_UNREG_HARVESTINGPOS_HANDLE = 0x903;
inline constexpr int32_t PMSG_BUILDING_GETFOOD = 0xA03;
inline constexpr int32_t PMSG_BUILDING_GETNEARESTPOS = 0xB03;
inline constexpr int32_t PMSG_BUILDING_REGPOS = 0xC03;
inline constexpr int32_t PMSG_BUILDING_UNREGPOS = 0xD03;
inline constexpr int32_t PMSG_BUILDING_DELMAKEGUID = 0x1103;
inline constexpr int32_t PMSG_BUILDING_SETMEETINGPOINT = 0x1203;
inline constexpr int32_t PMSG_BUILDING_GETMEETINGPOINT = 0x1303;
inline constexpr int32_t PMSG_BUILDING_ADDHITPOINTS = 0x1403;
inline constexpr int32_t PMSG_BUILDING_SETSLAVELIST = 0x1B03;
inline constexpr int32_t PMSG_BUILDING_DELETESLAVE = 0x1C03;
inline constexpr int32_t PMSG_BUILDING_SETMASTER = 0x1D03;
inline constexpr int32_t PMSG_BUILDING_FINALLYDEATH = 0x1E03;
inline constexpr int32_t PMSG_BUILDING_SETSLEEPING = 0x1F03;
inline constexpr int32_t PMSG_BUILDING_WAKEUP = 0x2003;
inline constexpr int32_t PMSG_BUILDING_ADDSLAVE = 0x2103;
inline constexpr int32_t PMSG_BUILDING_GETMASTER = 0x2203;
inline constexpr int32_t PMSG_BUILDING_DOOROPEN = 0x2303;
inline constexpr int32_t PMSG_BUILDING_DOORCLOSE = 0x2403;

// 4: tree
inline constexpr int32_t PMSG_TREE_GETWOOD = 0x104;
inline constexpr int32_t PMSG_TREE_GETNEARESTPOS = 0x204;
inline constexpr int32_t PMSG_TREE_REGPOS = 0x304;
inline constexpr int32_t PMSG_TREE_UNREGPOS = 0x404;

// 6: resource
inline constexpr int32_t PMSG_RESOURCE_GETGOLD = 0x106;
inline constexpr int32_t PMSG_RESOURCE_GETFOOD = 0x206;

// 7: gold mining
inline constexpr int32_t PMSG_MINING_DEST_REACHED = 0x207;
inline constexpr int32_t PMSG_MINING_ABORT = 0x307;
inline constexpr int32_t PMSG_MINING_GET_STAND_ANIM = 0x407;
inline constexpr int32_t PMSG_MINING_GET_WALK_ANIM = 0x507;
inline constexpr int32_t PMSG_MINING_DELIVER = 0x607;

// 8: lumbering
inline constexpr int32_t PMSG_LUMBERING = 0x108;
inline constexpr int32_t PMSG_LUMBERING_GET_STAND_ANIM = 0x208;
inline constexpr int32_t PMSG_LUMBERING_GET_WALK_ANIM = 0x308;
inline constexpr int32_t PMSG_LUMBERING_DEST_REACHED = 0x408;
inline constexpr int32_t PMSG_LUMBERING_ABORT = 0x508;
inline constexpr int32_t PMSG_LUMBERING_DELIVER = 0x608;

// 9: effect (no behaviour class)
inline constexpr int32_t PMSG_EFFECT_RENDEREFFECT = 0x109;

// 10: shoot projectile
inline constexpr int32_t PMSG_SHOOTPROJECTILE = 0x10A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_SHOOT = 0x20A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GETATTACKPOINTS = 0x30A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_ARROWSTART = 0x40A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_OBJECTON = 0x50A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_ARROWEND = 0x60A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_CANNONDELAY = 0x70A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_CANNONANIM = 0x80A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GUNSTART = 0x90A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GUNDELAY = 0xA0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GUNRELOADED = 0xB0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GUNSHOOTING = 0xC0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_SHIPSHOOT = 0xD0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_SHIPDELAY = 0xE0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_OBJECTOFF = 0x110A;
// Ids of this family without a name in the debug table.
inline constexpr int32_t PMSG_SHOOTPROJECTILE_ABORT = 0xF0A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_ISCANNON = 0x100A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_NOTBUSY = 0x120A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_CANNONFIRE = 0x130A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_RELOADSHOOT = 0x140A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GETHITPOINTS = 0x150A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_READY = 0x160A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_GETHEIGHT = 0x180A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_DONE = 0x190A;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_SETMAINOBJECT = 0x200A;

// 12: harvesting
inline constexpr int32_t PMSG_HARVESTING = 0x10C;
inline constexpr int32_t PMSG_HARVESTING_GET_STAND_ANIM = 0x20C;
inline constexpr int32_t PMSG_HARVESTING_GET_WALK_ANIM = 0x30C;
inline constexpr int32_t PMSG_HARVESTING_DEST_REACHED = 0x40C;
inline constexpr int32_t PMSG_HARVESTING_ABORT = 0x50C;
inline constexpr int32_t PMSG_HARVESTING_DELIVER = 0x60C;

// 13: riding
inline constexpr int32_t PMSG_RIDING_MOUNT = 0x10D;
inline constexpr int32_t PMSG_RIDING_DISMOUNT = 0x20D;
inline constexpr int32_t PMSG_RIDING_MOUNT_ABORT = 0x30D;
inline constexpr int32_t PMSG_RIDING_MOUNT_DESTREACHED = 0x40D;
inline constexpr int32_t PMSG_RIDING_GETANIM = 0x50D;
inline constexpr int32_t PMSG_RIDING_HORSE_DIED = 0x90D;

// 14: riding boat
inline constexpr int32_t PMSG_RIDINGBOAT_MOUNT = 0x10E;
inline constexpr int32_t PMSG_RIDINGBOAT_DISMOUNT = 0x20E;
inline constexpr int32_t PMSG_RIDINGBOAT_MOUNT_ABORT = 0x30E;
inline constexpr int32_t PMSG_RIDINGBOAT_MOUNT_DESTREACHED = 0x40E;
inline constexpr int32_t PMSG_RIDINGBOAT_GETANIM = 0x50E;

// 15: swimming
inline constexpr int32_t PMSG_SWIM_GETWALKANIM = 0x10F;
inline constexpr int32_t PMSG_SWIM_GETSTANDANIM = 0x20F;
inline constexpr int32_t PMSG_SWIM_GETDIEANIM = 0x30F;

// 16: dying
inline constexpr int32_t PMSG_DIE = 0x110;
inline constexpr int32_t PMSG_DIE_STARTROT = 0x210;
inline constexpr int32_t PMSG_DIE_SETDEATHLISTENER = 0x310;
inline constexpr int32_t PMSG_DIE_UNSETDEATHLISTENER = 0x410;
inline constexpr int32_t PMSG_DIE_SETGHOSTFLAG = 0x510;
// Ids of this family without a name in the debug table.
inline constexpr int32_t PMSG_DIE_ROBGOLD = 0x610;
inline constexpr int32_t PMSG_DIE_ALLOWROB = 0x710;
inline constexpr int32_t PMSG_DIE_RELEASECARRIER = 0x810;
inline constexpr int32_t PMSG_DIE_SHOWDEAD = 0xA10;

// 17: attack
inline constexpr int32_t PMSG_ATTACK = 0x111;
inline constexpr int32_t PMSG_ATTACK_REACHED = 0x211;
inline constexpr int32_t PMSG_ATTACK_NOTREACHED = 0x311;
inline constexpr int32_t PMSG_ATTACK_ABORT = 0x411;
inline constexpr int32_t PMSG_ATTACK_DONE = 0x511;
inline constexpr int32_t PMSG_ATTACK_SETATTACKMODE = 0x611;
inline constexpr int32_t PMSG_ATTACK_GETATTACKMODE = 0x711;
// Ids of this family without a name in the debug table (the walking behaviour's own header
// names the range, tolerance, stubbornness and automatic-target queries it sends).
inline constexpr int32_t PMSG_ATTACK_GETUNITCLASS = 0x811;
inline constexpr int32_t PMSG_ATTACK_HASFIGHTNEAR = 0xB11;
inline constexpr int32_t PMSG_ATTACK_GETTARGET = 0xC11;
inline constexpr int32_t PMSG_ATTACK_GETMAXRANGE = 0xD11;
inline constexpr int32_t PMSG_ATTACK_GETSTUBBORNNESS = 0xF11;
inline constexpr int32_t PMSG_ATTACK_GETAGGRESSIVENESS = 0x1011;
inline constexpr int32_t PMSG_ATTACK_RESTORESETTINGS = 0x1111;
inline constexpr int32_t PMSG_ATTACK_PROVOKE = 0x1211;
inline constexpr int32_t PMSG_ATTACK_HASFIGHTFAR = 0x1311;
inline constexpr int32_t PMSG_ATTACK_GETKILLABLETARGET = 0x1511;
inline constexpr int32_t PMSG_ATTACK_RESTOREBACKUP = 0x1611;
inline constexpr int32_t PMSG_ATTACK_UPDATEMATCHBITS = 0x1911;
inline constexpr int32_t PMSG_ATTACK_AUTO = 0x1A11;
inline constexpr int32_t PMSG_ATTACK_LEAVESEARCHQUEUE = 0x1B11;
inline constexpr int32_t PMSG_ATTACK_ISINSEARCHQUEUE = 0x1E11;

// 18: fight near
inline constexpr int32_t PMSG_FIGHTNEAR = 0x112;
inline constexpr int32_t PMSG_FIGHTNEAR_GETFIGHTANIM = 0x512;
inline constexpr int32_t PMSG_FIGHTNEAR_GETATTACKPOINTS = 0x612;
inline constexpr int32_t PMSG_FIGHTNEAR_HIT = 0x712;
inline constexpr int32_t PMSG_FIGHTNEAR_HIT2 = 0x812;
inline constexpr int32_t PMSG_FIGHTNEAR_END = 0x912;
inline constexpr int32_t PMSG_FIGHTNEAR_GETRANGE = 0xA12;
// Ids of this family without a name in the debug table.
inline constexpr int32_t PMSG_FIGHTNEAR_GETHITPOINTS = 0x212;
inline constexpr int32_t PMSG_FIGHTNEAR_ABORTTIMERS = 0xB12;

// 19: fight far
inline constexpr int32_t PMSG_FIGHTFAR_GETFIGHTANIM = 0x413;
inline constexpr int32_t PMSG_FIGHTFAR_GETRANGE = 0xB13;
// Ids of this family without a name in the debug table.
inline constexpr int32_t PMSG_FIGHTFAR_GETHITPOINTS = 0x113;
inline constexpr int32_t PMSG_FIGHTFAR_ISSHIP = 0x513;
inline constexpr int32_t PMSG_FIGHTFAR_ATTACK = 0xA13;
inline constexpr int32_t PMSG_FIGHTFAR_ABORT = 0xC13;

// 20: animal
inline constexpr int32_t PMSG_ANIMAL_EVOKER_DIED = 0x114;
inline constexpr int32_t PMSG_ANIMAL_KILL = 0x214;
inline constexpr int32_t PMSG_ANIMAL_SETMODE = 0x314;
inline constexpr int32_t PMSG_ANIMAL_SHOWEFFECT = 0x414;

// 21: edible animal
inline constexpr int32_t PMSG_EDIBLEANIMAL_GETMEAT = 0x115;
inline constexpr int32_t PMSG_EDIBLEANIMAL_STARTROT = 0x215;

// 22: hunting
inline constexpr int32_t PMSG_HUNTING_EXTRACT = 0x116;
inline constexpr int32_t PMSG_HUNTING_HUNT = 0x216;
inline constexpr int32_t PMSG_HUNTING_GETWALKANIM = 0x316;
inline constexpr int32_t PMSG_HUNTING_GETSTANDANIM = 0x416;
inline constexpr int32_t PMSG_HUNTING_GETEXTRACTANIM = 0x516;
inline constexpr int32_t PMSG_HUNTING_TARGET_KILLED = 0x616;
inline constexpr int32_t PMSG_HUNTING_TARGET_LOST = 0x716;
inline constexpr int32_t PMSG_HUNTING_DEST_REACHED = 0x816;
inline constexpr int32_t PMSG_HUNTING_ABORT = 0x916;
inline constexpr int32_t PMSG_HUNTING_DELIVER = 0xA16;

// 23: quarter
inline constexpr int32_t PMSG_QUARTER_QUARTER = 0x1617;
inline constexpr int32_t PMSG_QUARTER_DISQUARTER = 0x1717;
inline constexpr int32_t PMSG_QUARTER_GETQUARTERLIST = 0x1817;
inline constexpr int32_t PMSG_QUARTER_DISQUARTERALL = 0x1917;
inline constexpr int32_t PMSG_QUARTER_EMPTY = 0x2117;

// 24: diving
inline constexpr int32_t PMSG_DIVING_DIVE = 0x118;
inline constexpr int32_t PMSG_DIVING_GO_UP = 0x218;
inline constexpr int32_t PMSG_DIVING_GETWALKANIM = 0x318;
inline constexpr int32_t PMSG_DIVING_GETSTANDANIM = 0x418;

// 25: masking
inline constexpr int32_t PMSG_MASKING_STARTMASKING = 0x119;
inline constexpr int32_t PMSG_MASKING_ENDMASKING = 0x219;
inline constexpr int32_t PMSG_MASKING_MASKING_FINISHED = 0x319;
inline constexpr int32_t PMSG_MASKING_DEMASKING_FINISHED = 0x419;
inline constexpr int32_t PMSG_MASKING_SHOWEFFEKT = 0x519;
inline constexpr int32_t PMSG_MASKING_DEMASK_IMMEDIATELY = 0x619;

// 26: evoke ghost
inline constexpr int32_t PMSG_EVOKEGHOST_EVOKE = 0x11A;
inline constexpr int32_t PMSG_EVOKEGHOST_CREATEGHOST = 0x21A;
inline constexpr int32_t PMSG_EVOKEGHOST_STOPANIM = 0x31A;
inline constexpr int32_t PMSG_EVOKEGHOST_STARTEVOKING = 0x41A;
inline constexpr int32_t PMSG_EVOKEGHOST_ABORT = 0x51A;

// 27: ghost
inline constexpr int32_t PMSG_GHOST_APPEAR = 0x11B;
inline constexpr int32_t PMSG_GHOST_ABORT = 0x21B;
inline constexpr int32_t PMSG_GHOST_SUCKENERGY = 0x31B;
inline constexpr int32_t PMSG_GHOST_APPEARED = 0x41B;
inline constexpr int32_t PMSG_GHOST_STOPSUCK = 0x71B;

// 28: assassin
inline constexpr int32_t PMSG_ASSASSIN_GODOWN = 0x11C;
inline constexpr int32_t PMSG_ASSASSIN_GOUP = 0x21C;
inline constexpr int32_t PMSG_ASSASSIN_CHECKTARGET = 0x31C;
inline constexpr int32_t PMSG_ASSASSIN_GODOWNREADY = 0x41C;
inline constexpr int32_t PMSG_ASSASSIN_GOUPREADY = 0x51C;
inline constexpr int32_t PMSG_ASSASSIN_ATTACK = 0x61C;
inline constexpr int32_t PMSG_ASSASSIN_ATTACKFINISHED = 0x71C;

// 31: banish
inline constexpr int32_t PMSG_BANISH_STARTBANISH = 0x11F;
inline constexpr int32_t PMSG_BANISH_BANISHNOW = 0x21F;

// 32: evoke animal
inline constexpr int32_t PMSG_EVOKEANIMAL_EVOKE = 0x120;
inline constexpr int32_t PMSG_EVOKEANIMAL_EVOKED = 0x220;

// 39: arming (no name in the debug table)
inline constexpr int32_t PMSG_ARMING_GOARM = 0x127;
inline constexpr int32_t PMSG_ARMING_ARRIVED = 0x227;
inline constexpr int32_t PMSG_ARMING_NOTARRIVED = 0x327;

// 127: the object itself
inline constexpr int32_t PMSG_ENERGY_ADDHITPOINTS = 0x17F;
inline constexpr int32_t PMSG_HANDLE_ADDHITPOINTSPERCENT = 0x27F;
inline constexpr int32_t PMSG_HANDLE_SETTRIGGERFLAG = 0x37F;
inline constexpr int32_t PMSG_HANDLE_CHANGEOWNER = 0x47F;
inline constexpr int32_t PMSG_HANDLE_ADDPLAYERRESOURCES = 0x57F;
inline constexpr int32_t PMSG_HANDLE_TRANSFERVALUE = 0x67F;
inline constexpr int32_t PMSG_HANDLE_MARKTRIGGERFLAG = 0x97F;
inline constexpr int32_t PMSG_HANDLE_SETQUARTERPARENT = 0xA7F;
inline constexpr int32_t PMSG_HANDLE_TAKEEXTRAENERGY = 0xB7F;
inline constexpr int32_t PMSG_HANDLE_ORDERANIM = 0xC7F;

// Ids without a name of their own in the debug table, used by number by the object's code.
inline constexpr int32_t PMSG_PTTOPT_FINDTO_DIRECT = 0x100;
inline constexpr int32_t PMSG_PTTOPT_FULLPATH = 0x600;
inline constexpr int32_t PMSG_PTTOPT_MSG9 = 0x900;
inline constexpr int32_t PMSG_PTTOPT_HITPOINTSCHANGED = 0x1100;
inline constexpr int32_t PMSG_PTTOPT_BEHAVIOURSETTINGS = 0x2100;
inline constexpr int32_t PMSG_SHOOTPROJECTILE_TRAJECTORY = 0x170A;
inline constexpr int32_t PMSG_PTTOPT_FINDTO_RECORD = 0x3C00;
inline constexpr int32_t PMSG_BUILDING_PRODUCE = 0xE03;
inline constexpr int32_t PMSG_BUILDING_MSG15 = 0xF03;
inline constexpr int32_t PMSG_BUILDING_MSG16 = 0x1003;
inline constexpr int32_t PMSG_DIE_INFECT = 0x910;
inline constexpr int32_t PMSG_ATTACK_ATTACKEDBY = 0x911;
inline constexpr int32_t PMSG_PATTERN_SETPID = 0x129;
inline constexpr int32_t PMSG_PATTERN_HITPOINTS = 0x1029;
inline constexpr int32_t PMSG_PATTERN_GATE_OPEN = 0xC029;
inline constexpr int32_t PMSG_SIEGEENGINE_REMOVE_UNIT = 0x22E;
inline constexpr int32_t PMSG_SIEGEENGINE_GET_DAMAGE_RADIUS = 0x2D2E;
inline constexpr int32_t PMSG_BUILDING_HITPOINTSGONE = 0x3703;
inline constexpr int32_t PMSG_TOWER_HIT = 0x432;

// Property index of a message id (its low byte) and its message number.
constexpr int32_t MsgPropertyIndex(int32_t id) { return id & 0xFF; }
constexpr int32_t MsgNumber(int32_t id) { return id >> 8; }

// Message ids whose data is a record in memory (a collision pair, a trajectory, a walk-order
// record). No address ever travels in a message word: such data goes by typed calls, and a block
// with one of these ids that comes from outside (AI, scripts, console, network, savegames) is
// refused.
bool IsAddressCarryingMessage(int32_t id);

// Debug name of a message id, or the id as "0x%08x" when it has none in the table.
const char* GetMsgName(int32_t id, char (&buffer)[16]);
