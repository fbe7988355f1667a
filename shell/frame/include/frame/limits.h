// The limits of the command file, which the shell writes and every module reads.
#pragma once

enum {
    // The longest command line the shell writes.
    COMMAND_LINE_MAX = 8191,
    // The most names that line can carry (a character and a blank each): a module that takes a
    // series of inputs keeps that many.
    COMMAND_LINE_NAMES = (COMMAND_LINE_MAX + 1) / 2,
    // The longest token the token reader hands out, and the room of one name slot.
    TOKEN_MAX = 127,
    NAME_SLOT = 128,
    // The longest piece of a line the line reader hands out.
    LINE_PIECE = 126,
};
