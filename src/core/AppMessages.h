#pragma once
// The ids of the main control's application messages, for everyone who queues them (menus,
// console, network engine, game). The numbers travel in message blocks and scripts: keep them.
// Here in core so that every folder that posts one names it the same way.
#include <cstdint>

// Requests of the application message queues (ProcessMessage). Ids below 3, 17 and above 58
// do nothing.
enum EMainControlMessage : int32_t {
    MCMSG_CLOSE_DIALOG = 3,          // dialog name; waits for a running transition
    MCMSG_CLOSE_DIALOG_NOW = 4,      // dialog name
    MCMSG_OPEN_DIALOG = 5,           // dialog name; waits for a running transition
    MCMSG_OPEN_DIALOG_NOW = 6,       // dialog name
    MCMSG_JOIN_GAME = 7,
    MCMSG_HOST_GAME = 8,
    MCMSG_LEAVE_SESSION = 9,
    MCMSG_LOAD_SAVEGAME = 10,
    MCMSG_SAVE_GAME = 11,
    MCMSG_START_NEXT_LEVEL = 12,
    MCMSG_CLOSE_SESSION_AND_START = 13,
    MCMSG_GAME_STATISTICS = 14,
    MCMSG_HIDE_INGAME_OPTIONS = 15,
    MCMSG_HIDE_QUEST_MENU = 16,
    MCMSG_HOST_MULTIPLAYER_SAVEGAME = 18,
    MCMSG_CLOSE_OPTIONS_PAGE2 = 19,
    MCMSG_START_CLIENTS = 20,
    MCMSG_WAIT_FOR_DIALOGS = 21,
    MCMSG_CLOSE_GAME_END_PAGE = 22,
    MCMSG_LOBBY_OPENING = 23,
    MCMSG_CLOSE_LAN_DIALOGS = 24,
    MCMSG_PLAY_RECORDING = 25,
    MCMSG_SKIP_FRAME = 26,
    MCMSG_INTRO = 27,                // intro number
    MCMSG_LEVEL_FINISHED = 28,
    MCMSG_PLAY_VIDEO = 29,           // video name (not used)
    MCMSG_CHECKSUM_DUMP = 30,
    MCMSG_RESTART_LEVEL = 31,
    MCMSG_DEACTIVATE_GAME = 32,
    MCMSG_ACTIVATE_LEVEL = 33,       // level name
    MCMSG_PLACE_WINDOW = 34,
    MCMSG_START_GAME = 35,
    MCMSG_VIDEO_ENDED = 36,
    MCMSG_QUIT = 37,
    MCMSG_SEND_SAVE_COMMAND = 38,
    MCMSG_GAME_END_STATUS = 39,      // player, status: resumes a paused game, posts the command
    MCMSG_LEAVE_VIDEO_CONTINUE = 40,
    MCMSG_DELETE_PROFILE = 41,       // profile index
    MCMSG_DELETE_SAVEGAME = 42,      // dialog name
    MCMSG_ENTER_VIDEO_MODE = 43,
    MCMSG_LEAVE_VIDEO_MODE = 44,
    MCMSG_BACK_TO_START = 45,
    MCMSG_REPLACE_PLAYER_NET_ID = 46, // old slot id, new slot id
    MCMSG_HOST_MIGRATED = 47,        // new host id
    MCMSG_WAIT_SECONDS = 48,         // seconds
    MCMSG_KI_ON_NEW_HOST = 49,
    MCMSG_RESET_KEYS = 50,
    MCMSG_ACTIVATE = 51,             // 1 paused, 0 resumed
    MCMSG_CLOSE_ALL_DIALOGS = 52,
    MCMSG_SEND_LOBBY_PLAYER = 53,    // netcom id, receiver
    MCMSG_RELAUNCH_LOBBY = 54,
    MCMSG_LEAVE_MENU_STATE = 55,
    MCMSG_SHOW_LOGO = 56,            // logo, fade-out flag, duration ms
    MCMSG_LOGO_SEQUENCE_DONE = 57,
    MCMSG_SCREEN_FADE = 58,          // duration ms, to-black flag
};
