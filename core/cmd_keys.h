// The parameter keys of every command, the words their values may take and what the player
// takes when a key is absent. The player, the editor's dialogs, the one-line text, the converter
// and the package utility all spell keys through these names, so a key is written once only.
//
// Naming, per command namespace:
//   Key             the key text ("MessageDraw.Layer.Move" -> MessageDraw::LayerMove)
//   KeyDefault      the player's default when the key is absent (no constant: the player does
//                   not read the key)
//   KeyWord         a word the key's value may take (GraphicDraw::EffectTypeFadein), and
//   KeyWords        all of them, in the order the editor offers them
// Keys are matched without regard to letter case; words are compared exactly.
// Defaults that are layer names are Japanese and therefore code-page-932 strings made at run
// time (functions); every other constant is plain ASCII.
#ifndef CORE_CMD_KEYS_H
#define CORE_CMD_KEYS_H

#include <array>
#include <cstdint>
#include <string>

namespace core::cmdkeys {

// Layer names with a fixed meaning, code page 932.
const std::string& BackgroundLayerName();  // "背景レイヤー", layer 0
// Both return the same string object on every call, built at first use and kept until the program
// ends, so callers may keep the reference instead of copying it.
const std::string& TextLayerName();        // "テキストレイヤー", the player's message layer

namespace Rem {
// No Default constant follows, so by the naming rule the player does not read this key.
inline constexpr char Text[] = "rem.Text";
}  // namespace Rem

namespace If {
inline constexpr char VariableType[] = "if.VariableType";
inline constexpr char VariableTypeValue[] = "Value";
inline constexpr char VariableTypeString[] = "String";
// Value comes first, matching VariableTypeDefault.
inline constexpr std::array<const char*, 2> VariableTypeWords{VariableTypeValue, VariableTypeString};
// Defaults that are words point at the word constant itself, so changing a word's text changes its
// default with it; the same holds for every Default declared as const char*.
inline constexpr const char* VariableTypeDefault = VariableTypeValue;

inline constexpr char Compare[] = "if.Compare";
inline constexpr char CompareEqual[] = "Equal";
inline constexpr char CompareUnequal[] = "Unequal";
inline constexpr char CompareUp[] = "Up";
inline constexpr char CompareDown[] = "Down";
inline constexpr char CompareUpEqual[] = "UpEqual";
inline constexpr char CompareDownEqual[] = "DownEqual";
inline constexpr char CompareIn[] = "in";  // strings only: the first text holds the second
// Numbers get all six ordering words; texts get only Equal, Unequal and in, so CompareIn appears
// in the string list alone.
inline constexpr std::array<const char*, 6> CompareValueWords{CompareEqual, CompareUnequal,  CompareUp,
                                                              CompareDown,  CompareUpEqual, CompareDownEqual};
// The element count is part of the type: were it larger than the words given, the extra entries
// would be null pointers, so it must change whenever a word is added or removed.
inline constexpr std::array<const char*, 3> CompareStringWords{CompareEqual, CompareUnequal, CompareIn};
inline constexpr const char* CompareDefault = CompareEqual;

inline constexpr char Variable1[] = "if.Variable1";
inline constexpr char Variable2[] = "if.Variable2";
inline constexpr char Variable1Default[] = "";
inline constexpr char Variable2Default[] = "";
}  // namespace If

namespace MessageDraw {
inline constexpr char Text[] = "MessageDraw.Text";
inline constexpr char TextDefault[] = "";
inline constexpr char Layer[] = "MessageDraw.Layer";
// Inline, so every unit that includes this header shares one definition; a message drawn without a
// Layer key goes to the text layer.
inline const std::string& LayerDefault() { return TextLayerName(); }

inline constexpr char Effect[] = "MessageDraw.Effect";
inline constexpr char EffectAuto[] = "Auto";
inline constexpr char EffectNone[] = "None";  // the only word the player tests for
inline constexpr std::array<const char*, 2> EffectWords{EffectAuto, EffectNone};
// Because the player tests only for None, any other value, Auto or a misspelling such as "none" in
// lower case, takes the same path as Auto.
inline constexpr const char* EffectDefault = EffectAuto;

inline constexpr char LayerMove[] = "MessageDraw.Layer.Move";
inline constexpr bool LayerMoveDefault = false;
// Read only when LayerMove is set.
inline constexpr char AreaLeft[] = "MessageDraw.Area.Left";
inline constexpr char AreaTop[] = "MessageDraw.Area.Top";
inline constexpr char AreaWidth[] = "MessageDraw.Area.Width";
inline constexpr char AreaHeight[] = "MessageDraw.Area.Height";
// Shared by the four Area keys: with LayerMove true and only Area.Left given as 40, the area reads
// as left 40, top 0, width 0, height 0.
inline constexpr int32_t AreaDefault = 0;
}  // namespace MessageDraw

namespace GraphicDraw {
inline constexpr char FileName[] = "GraphicDraw.FileName";
inline constexpr char FileNameDefault[] = "";
inline constexpr char ScrnRefresh[] = "GraphicDraw.ScrnRefresh";
// True here and in LayerCtrl, DynamicLayer and DynamicLayerClear, so a command without its
// ScrnRefresh key reads it as true.
inline constexpr bool ScrnRefreshDefault = true;

// The key matches in any letter case, but its value must match a word exactly, so "fadein" selects
// none of the words below.
inline constexpr char EffectType[] = "GraphicDraw.EffectType";
inline constexpr char EffectTypeNone[] = "None";
inline constexpr char EffectTypeFadein[] = "Fadein";
inline constexpr char EffectTypeLeftTo[] = "LeftTo";
inline constexpr char EffectTypeTopTo[] = "TopTo";
inline constexpr char EffectTypeRndPanel[] = "RndPanel";
inline constexpr char EffectTypeMosaic[] = "Mosaic";
inline constexpr char EffectTypeWave[] = "Wave";
inline constexpr char EffectTypeZoomUp[] = "ZoomUp";      // written, not played
inline constexpr char EffectTypeZoomDown[] = "ZoomDown";  // written, not played
inline constexpr char EffectTypeBlind[] = "Blind";
inline constexpr char EffectTypeSquare[] = "Square";
// Listed in the order the editor offers them; ZoomUp and ZoomDown are offered too, so a command
// may carry an effect the player does not play.
inline constexpr std::array<const char*, 11> EffectTypeWords{
    EffectTypeNone,   EffectTypeFadein, EffectTypeLeftTo, EffectTypeTopTo,    EffectTypeRndPanel, EffectTypeMosaic,
    EffectTypeWave,   EffectTypeZoomUp, EffectTypeZoomDown, EffectTypeBlind, EffectTypeSquare};
// None, so no effect applies unless the command names one.
inline constexpr const char* EffectTypeDefault = EffectTypeNone;

inline constexpr char EffectAreaLimit[] = "GraphicDraw.EffectAreaLimit";
inline constexpr bool EffectAreaLimitDefault = false;
inline constexpr char Layer[] = "GraphicDraw.Layer";
// Layer 0, unlike MessageDraw whose default is the text layer; both return the static strings made
// in cmd_keys.cpp.
inline const std::string& LayerDefault() { return BackgroundLayerName(); }
inline constexpr char LayerMove[] = "GraphicDraw.Layer.Move";
inline constexpr bool LayerMoveDefault = false;
inline constexpr char AreaLeft[] = "GraphicDraw.Area.Left";
inline constexpr char AreaTop[] = "GraphicDraw.Area.Top";
inline constexpr char AreaWidth[] = "GraphicDraw.Area.Width";
inline constexpr char AreaHeight[] = "GraphicDraw.Area.Height";
inline constexpr char AreaViewLeft[] = "GraphicDraw.Area.ViewLeft";
inline constexpr char AreaViewTop[] = "GraphicDraw.Area.ViewTop";
// One default for all six Area keys, ViewLeft and ViewTop included.
inline constexpr int32_t AreaDefault = 0;
inline constexpr char AutoSize[] = "GraphicDraw.AutoSize";
// AutoSize and ScrnRefresh are the only GraphicDraw flags that default to true; the other four
// read as false when absent.
inline constexpr bool AutoSizeDefault = true;
// Written by the converter only.
inline constexpr char Transparent[] = "GraphicDraw.Transparent";
// Commands from the editor lack both keys, so for them both read as false.
inline constexpr bool TransparentDefault = false;
inline constexpr char Translucent[] = "GraphicDraw.Translucent";
inline constexpr bool TranslucentDefault = false;
}  // namespace GraphicDraw

namespace Music {
inline constexpr char FileName[] = "Music.FileName";
inline constexpr char FileNameDefault[] = "";
// How many times the music plays; 0 or empty repeats it endlessly.
inline constexpr char Loop[] = "Music.Loop";
// Equal to the endless case, so a command with no Loop key repeats its music without end; 1 would
// play it once.
inline constexpr int32_t LoopDefault = 0;
}  // namespace Music

namespace Sound {
inline constexpr char FileName[] = "Sound.FileName";
inline constexpr char FileNameDefault[] = "";
inline constexpr char Wait[] = "Sound.Wait";
inline constexpr bool WaitDefault = false;
inline constexpr char Protect[] = "Sound.Protect";
// Protect is the only Sound flag that defaults to true; Wait reads as false when absent.
inline constexpr bool ProtectDefault = true;
}  // namespace Sound

namespace ValueCtrl {
inline constexpr char ValueVar[] = "ValueCtrl.ValueVar";
inline constexpr char ValueVarDefault[] = "";
inline constexpr char LeftValue[] = "ValueCtrl.LeftValue";
inline constexpr char LeftValueDefault[] = "";
inline constexpr char RightValue[] = "ValueCtrl.RightValue";
inline constexpr char RightValueDefault[] = "";

// An absent Calc key gives the left operand alone, since CalcDefault points at CalcNone.
inline constexpr char Calc[] = "ValueCtrl.Calc";
inline constexpr char CalcNone[] = "";  // the left operand alone
inline constexpr char CalcAdd[] = "Add";
inline constexpr char CalcSub[] = "Sub";
inline constexpr char CalcMul[] = "Mul";
inline constexpr char CalcDiv[] = "Div";
inline constexpr char CalcMod[] = "Mod";
// CalcNone stands first, so it is the first choice the editor offers.
inline constexpr std::array<const char*, 6> CalcWords{CalcNone, CalcAdd, CalcSub, CalcMul, CalcDiv, CalcMod};
inline constexpr const char* CalcDefault = CalcNone;
}  // namespace ValueCtrl

namespace StringCtrl {
inline constexpr char StringVar[] = "StringCtrl.StringVar";
inline constexpr char StringVarDefault[] = "";
inline constexpr char Text[] = "StringCtrl.Text";
inline constexpr char TextDefault[] = "";
}  // namespace StringCtrl

// @LayerCtrl: each group takes effect only when its change flag is set.
namespace LayerCtrl {
// Keys of this namespace begin with "Layer.", not "LayerCtrl.", so search for that prefix when
// tracing them.
inline constexpr char Name[] = "Layer.Name";
inline constexpr char NameDefault[] = "";
inline constexpr char ScrnRefresh[] = "Layer.ScrnRefresh";
inline constexpr bool ScrnRefreshDefault = true;

inline constexpr char VisibleChange[] = "Layer.Visible.Change";
inline constexpr bool VisibleChangeDefault = false;
inline constexpr char VisibleShow[] = "Layer.Visible.Show";
// With VisibleChange set and no VisibleShow key, the layer is shown, since this default is true.
inline constexpr bool VisibleShowDefault = true;

inline constexpr char ImageChange[] = "Layer.Image.Change";
inline constexpr bool ImageChangeDefault = false;
inline constexpr char ImageFileName[] = "Layer.Image.FileName";
inline constexpr char ImageFileNameClear[] = "Clear";  // empties the layer instead of loading a picture
// With ImageChange set and no file name key, the layer is emptied rather than loaded, because the
// default is the Clear word.
inline constexpr const char* ImageFileNameDefault = ImageFileNameClear;

// Positions and sizes are numeric operands, so their defaults are texts.
inline constexpr char PosChange[] = "Layer.Pos.Change";
inline constexpr bool PosChangeDefault = false;
inline constexpr char PosLeft[] = "Layer.Pos.Left";
inline constexpr char PosTop[] = "Layer.Pos.Top";
// With PosChange set and only Pos.Left given, the top reads as "0".
inline constexpr char PosDefault[] = "0";

inline constexpr char SizeChange[] = "Layer.Size.Change";
inline constexpr bool SizeChangeDefault = false;
inline constexpr char SizeWidth[] = "Layer.Size.Width";
inline constexpr char SizeHeight[] = "Layer.Size.Height";
// Unlike the "0" of Pos and ViewPos.
inline constexpr char SizeDefault[] = "";

inline constexpr char ViewPosChange[] = "Layer.ViewPos.Change";
inline constexpr bool ViewPosChangeDefault = false;
inline constexpr char ViewPosLeft[] = "Layer.ViewPos.Left";
inline constexpr char ViewPosTop[] = "Layer.ViewPos.Top";
inline constexpr char ViewPosDefault[] = "0";
}  // namespace LayerCtrl

namespace Wait {
inline constexpr char TimeBreak[] = "Wait.TimeBreak";
inline constexpr bool TimeBreakDefault = false;
inline constexpr char Time[] = "Wait.Time";  // milliseconds
inline constexpr int32_t TimeDefault = 0;
// No Default constant here, unlike Select::TimerGauge, which the player reads and takes as true
// when absent.
inline constexpr char TimerGauge[] = "Wait.TimerGauge";  // written, not read by the player
inline constexpr char InputBreak[] = "Wait.InputBreak";
inline constexpr bool InputBreakDefault = false;

inline constexpr char Input[] = "Wait.Input";
inline constexpr char InputKeypress[] = "Keypress";
inline constexpr char InputClickable[] = "Clickable";
inline constexpr std::array<const char*, 2> InputWords{InputKeypress, InputClickable};
// Keypress stands first, so it is both the default and the editor's first choice.
inline constexpr const char* InputDefault = InputKeypress;
}  // namespace Wait

namespace Select {
// Choices are numbered from 1; the player stops at the first empty page.
inline constexpr int32_t MaxChoices = 20;
// Text(n) and Page(n) join a number to these prefixes, so choice 3 is keyed "Select.Text3" and
// "Select.Page3"; choices run from 1 to MaxChoices.
inline constexpr char TextPrefix[] = "Select.Text";
inline constexpr char PagePrefix[] = "Select.Page";
std::string Text(int32_t n);  // "Select.Text" + n
std::string Page(int32_t n);  // "Select.Page" + n
inline constexpr char TextDefault[] = "";
inline constexpr char PageDefault[] = "";

inline constexpr char AreaImport[] = "Select.Area.Import";
inline constexpr bool AreaImportDefault = false;
inline constexpr char AreaImportLayer[] = "Select.Area.ImportLayer";
inline constexpr char AreaImportLayerDefault[] = "";
inline constexpr char AreaLeft[] = "Select.Area.Left";
inline constexpr char AreaTop[] = "Select.Area.Top";
inline constexpr char AreaWidth[] = "Select.Area.Width";
// Covers Left, Top and Width; Height, below, has no default.
inline constexpr int32_t AreaDefault = 0;
inline constexpr char AreaHeight[] = "Select.Area.Height";  // written, not read by the player
inline constexpr char Timeout[] = "Select.Timeout";
inline constexpr bool TimeoutDefault = false;
inline constexpr char Time[] = "Select.Time";  // milliseconds
inline constexpr int32_t TimeDefault = 0;
inline constexpr char TimerGauge[] = "Select.TimerGauge";
// Unlike Wait, Select declares a TimerGauge default, so an absent TimerGauge reads as true.
inline constexpr bool TimerGaugeDefault = true;
}  // namespace Select

namespace Move {
inline constexpr char BookName[] = "Move.BookName";
inline constexpr char PageName[] = "Move.PageName";
// One default serves both BookName and PageName; Call below follows the same pattern.
inline constexpr char NameDefault[] = "";
}  // namespace Move

namespace Call {
inline constexpr char BookName[] = "Call.BookName";
inline constexpr char PageName[] = "Call.PageName";
inline constexpr char NameDefault[] = "";
}  // namespace Call

namespace DynamicLayer {
inline constexpr char Type[] = "DynamicLayer.Type";
inline constexpr char TypeTransparent[] = "Transparent";
inline constexpr char TypeImage[] = "Image";
inline constexpr char TypeText[] = "Text";
inline constexpr std::array<const char*, 3> TypeWords{TypeTransparent, TypeImage, TypeText};
// Transparent is both the default and the first word offered.
inline constexpr const char* TypeDefault = TypeTransparent;

inline constexpr char AttrID[] = "DynamicLayer.AttrID";
// This AttrID and DynamicLayerClear's both default to 0.
inline constexpr int32_t AttrIDDefault = 0;
// Numeric operands, so the default is a text.
inline constexpr char AreaLeft[] = "DynamicLayer.Area.Left";
inline constexpr char AreaTop[] = "DynamicLayer.Area.Top";
inline constexpr char AreaWidth[] = "DynamicLayer.Area.Width";
inline constexpr char AreaHeight[] = "DynamicLayer.Area.Height";
// One text default for all four Area keys, so an absent Width reads as "0".
inline constexpr char AreaDefault[] = "0";

inline constexpr char ActiveMode[] = "DynamicLayer.ActiveMode";
inline constexpr char ActiveModeAuto[] = "Auto";
inline constexpr char ActiveModeDisable[] = "Disable";
inline constexpr char ActiveModeWaiting[] = "Waiting";
inline constexpr char ActiveModeAlways[] = "Always";
inline constexpr std::array<const char*, 4> ActiveModeWords{ActiveModeAuto, ActiveModeDisable, ActiveModeWaiting,
                                                            ActiveModeAlways};
// Auto is the default and the first word, as in MessageDraw::Effect; the two namespaces spell it
// with separate constants of equal text.
inline constexpr const char* ActiveModeDefault = ActiveModeAuto;

inline constexpr char ScrnRefresh[] = "DynamicLayer.ScrnRefresh";  // not written by the editor
inline constexpr bool ScrnRefreshDefault = true;

inline constexpr char ImageFileName[] = "DynamicLayer.Image.FileName";
inline constexpr char ImageFileNameDefault[] = "";
inline constexpr char ImageAnimeCount[] = "DynamicLayer.Image.AnimeCount";
// AnimeCount and DivideCount both default to 1, the only integer defaults in this namespace other
// than 0.
inline constexpr int32_t ImageAnimeCountDefault = 1;
inline constexpr char ImageDivideCount[] = "DynamicLayer.Image.DivideCount";
inline constexpr int32_t ImageDivideCountDefault = 1;
inline constexpr char ImageAnimeType[] = "DynamicLayer.Image.AnimeType";
inline constexpr char ImageAnimeTypeNone[] = "None";
inline constexpr char ImageAnimeTypeRepeat[] = "Repeat";
inline constexpr char ImageAnimeTypeOnce[] = "Once";
inline constexpr char ImageAnimeTypeTimer[] = "Timer";
inline constexpr std::array<const char*, 4> ImageAnimeTypeWords{ImageAnimeTypeNone, ImageAnimeTypeRepeat,
                                                                ImageAnimeTypeOnce, ImageAnimeTypeTimer};
inline constexpr const char* ImageAnimeTypeDefault = ImageAnimeTypeNone;
inline constexpr char ImageIndexDisable[] = "DynamicLayer.ImageIndex.Disable";
inline constexpr char ImageIndexEnable[] = "DynamicLayer.ImageIndex.Enable";
inline constexpr char ImageIndexActive[] = "DynamicLayer.ImageIndex.Active";
// One default for the Disable, Enable and Active indices, so each absent index reads as 0.
inline constexpr int32_t ImageIndexDefault = 0;

inline constexpr char TextText[] = "DynamicLayer.Text.Text";
inline constexpr char TextTextDefault[] = "";

inline constexpr char ClickableMode[] = "DynamicLayer.Clickable.Mode";
inline constexpr char ClickableModeNone[] = "None";
inline constexpr char ClickableModeOpaque[] = "Opaque";
inline constexpr char ClickableModeAll[] = "All";
inline constexpr std::array<const char*, 3> ClickableModeWords{ClickableModeNone, ClickableModeOpaque,
                                                               ClickableModeAll};
inline constexpr const char* ClickableModeDefault = ClickableModeNone;
inline constexpr char ClickableBookName[] = "DynamicLayer.Clickable.BookName";
inline constexpr char ClickablePageName[] = "DynamicLayer.Clickable.PageName";
inline constexpr char ClickableNameDefault[] = "";
inline constexpr char ClickableClear[] = "DynamicLayer.Clickable.Clear";
inline constexpr bool ClickableClearDefault = false;
inline constexpr char ClickableCursor[] = "DynamicLayer.Clickable.Cursor";
// Cursor is the only Clickable flag that defaults to true; Clear and KeepExecuteMode read as
// false.
inline constexpr bool ClickableCursorDefault = true;
inline constexpr char ClickableMove[] = "DynamicLayer.Clickable.Move";
inline constexpr char ClickableMoveMove[] = "Move";
inline constexpr char ClickableMoveCall[] = "Call";
inline constexpr std::array<const char*, 2> ClickableMoveWords{ClickableMoveMove, ClickableMoveCall};
// Move is the default, so KeepExecuteMode, which applies with Call, matters only when
// ClickableMove is set to Call.
inline constexpr const char* ClickableMoveDefault = ClickableMoveMove;
// With "Call": the call keeps the wait that was pending.
inline constexpr char ClickableKeepExecuteMode[] = "DynamicLayer.Clickable.KeepExecuteMode";
inline constexpr bool ClickableKeepExecuteModeDefault = false;
}  // namespace DynamicLayer

namespace DynamicLayerClear {
inline constexpr char AttrID[] = "DynamicLayerClear.AttrID";
inline constexpr int32_t AttrIDDefault = 0;
inline constexpr char ScrnRefresh[] = "DynamicLayerClear.ScrnRefresh";  // not written by the editor
// Like DynamicLayer::ScrnRefresh, it defaults to true though the editor does not write it, so
// commands from the editor read it as true.
inline constexpr bool ScrnRefreshDefault = true;
}  // namespace DynamicLayerClear

// Written by the converter only; the player runs the command without effect.
namespace WindowShow {
inline constexpr char Window[] = "WindowShow.Window";
// Window takes one of these numbers, not a word, so it has no word list.
inline constexpr int32_t WindowMessage = 1;
inline constexpr int32_t WindowSelect = 2;
inline constexpr int32_t WindowUser1 = 3;
inline constexpr int32_t WindowUser2 = 4;
inline constexpr int32_t WindowUser3 = 5;
inline constexpr char Show[] = "WindowShow.Show";
}  // namespace WindowShow

namespace StringInput {
inline constexpr char Caption[] = "StringInput.Caption";
inline constexpr char CaptionDefault[] = "";
inline constexpr char Text[] = "StringInput.Text";  // the prompt
inline constexpr char TextDefault[] = "";
inline constexpr char StringVar[] = "StringInput.StringVar";
inline constexpr char StringVarDefault[] = "";
}  // namespace StringInput

namespace SaveCtrl {
// Which of FileName, Key, Value and Variable apply depends on this word, as marked beside each key
// below.
inline constexpr char Command[] = "SaveCtrl.Command";
inline constexpr char CommandAutoSave[] = "AutoSave";
inline constexpr char CommandAutoLoad[] = "AutoLoad";
inline constexpr char CommandSaveValue[] = "SaveValue";
inline constexpr char CommandLoadValue[] = "LoadValue";
inline constexpr char CommandOpen[] = "Open";
inline constexpr char CommandCreate[] = "Create";
inline constexpr char CommandAppend[] = "Append";
inline constexpr char CommandClose[] = "Close";
inline constexpr std::array<const char*, 8> CommandWords{CommandAutoSave,  CommandAutoLoad, CommandSaveValue,
                                                         CommandLoadValue, CommandOpen,     CommandCreate,
                                                         CommandAppend,    CommandClose};
// Not one of the eight words, so an absent Command matches none of them.
inline constexpr char CommandDefault[] = "";

inline constexpr char FileName[] = "SaveCtrl.FileName";  // AutoSave, AutoLoad, Open, Create, Append
inline constexpr char Key[] = "SaveCtrl.Key";            // SaveValue, LoadValue
inline constexpr char Value[] = "SaveCtrl.Value";        // SaveValue
inline constexpr char Variable[] = "SaveCtrl.Variable";  // LoadValue
inline constexpr char TextDefault[] = "";                // of the four above
}  // namespace SaveCtrl

namespace System {
inline constexpr char Command[] = "System.Command";
inline constexpr char CommandMessageSkip[] = "MessageSkip";
inline constexpr char CommandMessageEffect[] = "MessageEffect";
inline constexpr char CommandMessageDirect[] = "MessageDirect";
inline constexpr char CommandMusicEnable[] = "MusicEnable";
inline constexpr char CommandMusicDisable[] = "MusicDisable";
inline constexpr char CommandSoundEnable[] = "SoundEnable";
inline constexpr char CommandSoundDisable[] = "SoundDisable";
inline constexpr char CommandMusicVolume[] = "MusicVolume";
inline constexpr char CommandSoundVolume[] = "SoundVolume";
inline constexpr char CommandFullScreen[] = "FullScreen";
inline constexpr char CommandWindowMode[] = "WindowMode";
inline constexpr std::array<const char*, 11> CommandWords{
    CommandMessageSkip,  CommandMessageEffect, CommandMessageDirect, CommandMusicEnable,
    CommandMusicDisable, CommandSoundEnable,   CommandSoundDisable,  CommandMusicVolume,
    CommandSoundVolume,  CommandFullScreen,    CommandWindowMode};
// Not one of the eleven words, so an absent Command matches none of them.
inline constexpr char CommandDefault[] = "";

inline constexpr char Volume[] = "System.Volume";  // MusicVolume, SoundVolume
// When MusicVolume or SoundVolume has no Volume key, the level taken is 100.
inline constexpr int32_t VolumeDefault = 100;
}  // namespace System

}  // namespace core::cmdkeys

#endif
