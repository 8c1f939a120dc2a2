// Joins the archive to streams, string lists and pictures, and feeds libpng from an entry.
#ifndef CORE_ARCHIVE_SFILEEX_STREAM_H
#define CORE_ARCHIVE_SFILEEX_STREAM_H

#include <png.h>

#include <string>

#include "core/archive/sfileex.h"
#include "platform/graphic.h"
#include "platform/streams.h"
#include "platform/strings.h"

namespace core {

// The named entry into a memory stream, written from the stream's position; the stream is
// sized to the entry plus 1024 zero bytes first, so text read from it ends with the entry.
// 0 when the entry is missing, cannot be opened or its data is damaged.
int SFileEx_ReadToMemoryStream(plat::TMemoryStream& stream, const std::string& name,
                               SatchelReader& reader);
bool SFileEx_ReadToStream(plat::TStream& stream, int index, SatchelReader& reader);
// The rest of the current entry into the stream; a stream that cannot take it raises EWriteError.
// 0 when the entry's data turned out damaged (what came before the damage is in the stream).
int SFileEx_CopyToStream(plat::TStream& stream, SatchelReader& reader);
// Exceptions of the graphic's or list's loader pass through; on false the target is unchanged.
bool SFileEx_LoadGraphic(const std::string& name, plat::TGraphic& graphic, SatchelReader& reader);
bool SFileEx_LoadStrings(const std::string& name, plat::TStringList& strings, SatchelReader& reader);
// New entries with the writer's flags in force; 0 when the archive could not be written.
int SFileEx_AddStrings(SatchelWriter& writer, const plat::TStringList& strings, const std::string& name);
// The stream from its position to its end.
int SFileEx_AddStream(SatchelWriter& writer, plat::TStream& stream, const std::string& name);
// libpng read callback; the reader is libpng's I/O pointer. A short read raises "Read Error".
void SFileEx_PngRead(png_structp png, png_bytep data, png_size_t length);

}  // namespace core

#endif
