// The editor's own pictures for actions and the tree, drawn here at run time so that they
// scale to the screen and need no files.
#ifndef EDITOR_IMAGES_H
#define EDITOR_IMAGES_H

#include <QIcon>
#include <vector>

namespace editor {

// Action icons by index: 0 new, 1 open, 2 save, 3 run, 4 cut, 5 copy, 6 paste, 7 edit command,
// 8 insert command, 9 add command, 10 command list, 11 add book, 12 add page, 13 delete page,
// 14 system, 15 variables, 16 layers, 17 palette, 18 help.
std::vector<QIcon> DrawToolBarImages();
// Tree icons by index: 0 the document, 1 an open book, 2 a book, 3 a page.
std::vector<QIcon> DrawTreeImages();
// Command icons by image index (see CommandTypeToImage): 0 unknown, 1 comment, 2 if, 3 else,
// 4 endif, 5 message, 6 picture, 7 effect, 8 music, 9 music stop, 10 sound, 11 numeric
// variable, 12 string variable, 13 layer, 14 window, 15 dynamic layer, 16 its clearing,
// 17 picture control, 18 wait, 19 choices, 20 move, 21 call, 22 return, 23 string input,
// 24 save control, 25 system.
std::vector<QIcon> DrawCommandImages();

}  // namespace editor

#endif
