// Qt's own texts in the player's language.
#pragma once

namespace velmora {

// Loads Qt's own translation for the player's locale (a message box's
// buttons: 确定 in a Chinese one) from the folder Qt keeps its translations
// in: the system's for the .deb, the program's folder for the archive
// (its qt.conf). Without one, Qt's texts stay English. Call once the
// QApplication exists; the translation lives as long as it does.
void TranslateQtTexts();

}  // namespace velmora
