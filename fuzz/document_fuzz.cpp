// links: zcore zplatform_testing
// Feeds arbitrary bytes to the document reader: building its index, listing books and pages,
// reading every command and its one-line text must never crash or hang.
#include <cstdint>
#include <string>

#include "core/cmd_obj.h"
#include "core/cmd_text.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/streams.h"
#include "platform/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::ScriptedDialogs dialogs;  // damaged documents report through boxes; answer them all
    plat::TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    core::TZorbelFile file;
    file.LoadFromStream(stream);
    plat::TStringList books;
    file.GetBookList(books);
    for (const std::string& book : books.Lines()) {
        plat::TStringList pages;
        file.GetPageList(book, pages);
        for (const std::string& page : pages.Lines()) {
            core::TCommandCtrl commands;
            commands.File = &file;
            commands.SetBookName(book);
            commands.SetPageName(page);
            const int32_t count = commands.GetCount();
            for (int32_t i = 0; i < count; ++i) {
                core::TZorbelCommand command;
                if (commands.GetCommand(i, command)) core::CommandToText(command);
            }
        }
    }
    file.ReadString("Zorbel", "Title", "");
    return 0;
}
