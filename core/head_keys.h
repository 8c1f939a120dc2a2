// Names of the document's head blocks and the keys of head block "Zorbel", in one place for
// every program that reads or writes them.
#ifndef CORE_HEAD_KEYS_H
#define CORE_HEAD_KEYS_H

namespace core::headkeys {

// Head blocks.
inline constexpr char kZorbel[] = "Zorbel";
inline constexpr char kValueFlag[] = "ValueFlag";
inline constexpr char kStringFlag[] = "StringFlag";
inline constexpr char kLayerList[] = "LayerList";
inline constexpr char kMessageWindow[] = "MessageWindow";
inline constexpr char kSelectWindow[] = "SelectWindow";
inline constexpr char kUserWindow1[] = "UserWindow1";
inline constexpr char kUserWindow2[] = "UserWindow2";
inline constexpr char kUserWindow3[] = "UserWindow3";

// Keys of head block "Zorbel".
inline constexpr char kTitle[] = "Title";
inline constexpr char kCopyright[] = "Copyright";
inline constexpr char kOpening[] = "Opening";
inline constexpr char kStartBook[] = "StartBook";
inline constexpr char kStartPage[] = "StartPage";
inline constexpr char kDebugMode[] = "DebugMode";
inline constexpr char kImageWidth[] = "ImageWidth";
inline constexpr char kImageHeight[] = "ImageHeight";
inline constexpr char kFontName[] = "FontName";
inline constexpr char kLegacyMode[] = "LegacyMode";
inline constexpr char kAutoExtract[] = "AutoExtract";
inline constexpr char kFileType[] = "FileType";
inline constexpr char kCommandVersion[] = "CommandVersion";
inline constexpr char kZorbelID[] = "ZorbelID";
inline constexpr char kBuildID[] = "BuildID";
inline constexpr char kConvertVersion[] = "ConvertVersion";
inline constexpr char kDataDirectory[] = "DataDirectory";
inline constexpr char kRandomFlagMax[] = "RandomFlagMax";
inline constexpr char kDocument[] = "Document";
inline constexpr char kMouseCursorNormal[] = "MouseCursorNormal";
inline constexpr char kMouseCursorKeyWait[] = "MouseCursorKeyWait";
inline constexpr char kMouseCursorTimeCount[] = "MouseCursorTimeCount";
inline constexpr char kMouseCursorClickAble[] = "MouseCursorClickAble";

// Defaults that are plain ASCII; "スタートブック", "スタートページ" and "ＭＳ ゴシック" are
// converted where they are used.
inline constexpr int kImageWidthDefault = 640;
inline constexpr int kImageHeightDefault = 480;
inline constexpr int kCommandVersionDefault = 19;
inline constexpr int kRandomFlagMaxDefault = 1000;
inline constexpr char kFileTypeValue[] = "QY3";
// The package utility's word for "no file of its own".
inline constexpr char kDefaultFileWord[] = "Default";

}  // namespace core::headkeys

#endif
