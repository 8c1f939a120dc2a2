// Numeric and string variables: the editor's declarations and name lists, the player's values,
// the system variables that begin with "@", and the expansion of "$name$" and "%name%" in texts.
#ifndef CORE_VAR_CTRL_H
#define CORE_VAR_CTRL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/strings.h"

namespace core {

struct SatchelReader;
struct SatchelWriter;

class TZorbelFile;

// The longest text a variable holds or an expansion gives, in bytes: far beyond what any work
// shows or keeps, and small enough that a text doubling itself in a loop ends long before it
// takes the machine's memory.
inline constexpr size_t kMaxTextLength = size_t{16} << 20;

// An expansion or an assignment whose text would pass kMaxTextLength; nothing is changed.
class ETextTooLong : public plat::Exception {
public:
    ETextTooLong();
};

// Which names the editor's lists offer.
struct TVariableListOption {
    bool Decorate = false;  // write names with their signs
    bool Plain = false;     // names without "/"
    bool Scoped = false;    // names that begin with "/", listed without it
    bool System = false;    // append the system variable names
};

class TVariableCtrl {
public:
    TVariableCtrl();
    ~TVariableCtrl();
    TVariableCtrl(const TVariableCtrl&) = delete;
    TVariableCtrl& operator=(const TVariableCtrl&) = delete;

    TZorbelFile* File = nullptr;  // not owned; the owner assigns it
    // Editor: declared names, one per line. Player: name=value lines in order of first assignment.
    std::unique_ptr<plat::TStringList> ValueList;
    std::unique_ptr<plat::TStringList> TextList;
    std::string ScriptFile;
    int32_t RandomFlagMax = 1000;
    uint32_t StartTick = 0;
    bool TextListStale = true;
    bool ValueListStale = true;

    void Invalidate();

    // Editor: name lists and declarations.
    void GetValueVarList(plat::TStringList& list, TVariableListOption option);
    void GetStringVarList(plat::TStringList& list, TVariableListOption option);
    void DefineValueVar(const std::string& name, int32_t value);
    void DefineStringVar(const std::string& name, const std::string& value);
    void DeleteValueVar(const std::string& name);
    void DeleteStringVar(const std::string& name);

    int32_t Get_Value(const std::string& name);
    std::string Get_Text(const std::string& name);
    // Replaces every "$name$", then every "%name%" of the result; on an unmatched sign the
    // result is the parse-error text and error is set. A result longer than kMaxTextLength
    // raises ETextTooLong.
    std::string ExpandMessage(const std::string& text, bool& error);

    // Player.
    int32_t EvalValue(const std::string& operand);
    std::string EvalText(const std::string& text);
    void Set_Value(const std::string& operand, int32_t value);
    // Raises ETextTooLong for a text longer than kMaxTextLength.
    void Set_Text(const std::string& operand, const std::string& text);
    void WriteValue(const std::string& name, int32_t value);
    void WriteText(const std::string& name, const std::string& text);
    void DumpValues(plat::TStringList& list) const;
    void DumpTexts(plat::TStringList& list) const;
    bool SaveToArchive(SatchelWriter& writer) const;
    bool LoadFromArchive(SatchelReader& reader);

private:
    void Refresh();
    void FilterVarList(const plat::TStringList& names, plat::TStringList& list, TVariableListOption option,
                       char sign) const;
    void AddSystemValueVars(plat::TStringList& list, TVariableListOption option) const;
    void AddSystemStringVars(plat::TStringList& list, TVariableListOption option) const;
    int32_t GetSystemValue(const std::string& name);
    std::string GetSystemText(const std::string& name);
};

}  // namespace core

#endif
