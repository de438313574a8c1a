#pragma once

#include <QString>

namespace zg::framework {

/// Where the table of pinyin initials is read from by default: a resource
/// compiled into the program (src/framework/data/pinyin_initials.txt).
inline constexpr const char *kPinyinTableResource = ":/pinyin/pinyin_initials.txt";

/// The operator's message when the table is missing or unreadable.
QString pinyinTableMissingMessage();

/// Reads the table at first use (or after setPinyinTablePath) and tells
/// whether it is usable. On failure `error`, when given, receives
/// pinyinTableMissingMessage(); nothing is shown. A failed read is retried
/// on the next call. Thread-safe.
bool pinyinTableAvailable(QString *error = nullptr);

/// Makes the table come from another file (a Qt resource path or a file
/// name); an empty path restores the compiled-in table. The next use
/// reads the new file.
void setPinyinTablePath(const QString &path);
QString pinyinTablePath();

/// The upper-case initial of a character's customary reading, or a null
/// QChar when the table has no reading for it or cannot be read.
QChar pinyinInitial(char32_t codePoint);

/// The find code of a name: the upper-case pinyin initials of its Chinese
/// characters, in order. Every other character (Latin letters, digits,
/// punctuation, full-width symbols, characters the table has no reading
/// for) contributes nothing, so "A4纸" gives "Z" and 红富士苹果 "HFSPG".
/// Polyphonic characters take their customary reading, one per character.
/// Without a usable table it shows pinyinTableMissingMessage() as an error
/// with an empty caption and returns an empty text; a caller converting
/// many names checks pinyinTableAvailable() first to show it only once.
QString MakeFindCode(const QString &text);

} // namespace zg::framework
