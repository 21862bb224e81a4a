// The list of the data folder's files. The data generator writes it into
// the folder as its last step; the game checks at start that every file it
// names is there and can be read, so that a data folder that is not whole
// (a file lost, a stray folder of that name) stops the game instead of
// letting it play without its pictures and sounds.
//
// One name a line, CR LF, in the game's own form: Shift-JIS, relative to the
// game folder, '/' between folders ("data/etc/cursor.bmp"), sorted by their
// bytes. The list does not name itself.
#pragma once

inline constexpr char kDataFileList[] = "data/files.txt";
