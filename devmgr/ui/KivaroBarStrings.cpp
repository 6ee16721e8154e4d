/*
 * Looks up the texts of the device manager's bar. text() builds the bundle name from BundleBase
 * and the language index that CKivaroApp holds, then loads that bundle and takes the id from it.
 * When the bundle cannot be loaded or lacks the id, it uses the built-in English table instead.
 * kivaroText() hands the lookup to the application's own string bundle.
 */
#include "ui/KivaroBarStrings.h"

#include "core/KivaroApp.h"

#include "resources/LanguageBundle.h"
#include "resources/Resources.h"

#include <string>

namespace KivaroBarStrings {

namespace {

// The built-in English texts. An unknown id falls to the default and gets an empty literal, not
// null, so fromLatin1 in text() is always given a string.
const char* english(unsigned int id) {
    switch (id) {
    case IdsPageCaption:
        return "Device Manager";
    case IdsShowHideControler:
        return "Show or Hide Controler";
    case IdsRunAll:
        return "Run All";
    case IdsStopAll:
        return "Stop All";
    case IdsAddDevice:
        return "Add Device";
    case IdsRemoveDevice:
        return "Remove Device";
    case IdsReConnect:
        return "ReConnect";
    case IdsSelectDevice:
        return "Select Device";
    case IdsOk:
        return "OK";
    case IdsCancel:
        return "Cancel";
    case IdsBarNotCreated:
        return "The Bar not yet Created";
    default:
        return "";
    }
}

} // namespace

QString text(unsigned int id) {
    const std::string name =
        corvanta::resources::bundleName(BundleBase, CKivaroApp::instance().languageIndex());
    std::string found;
    // The bundle is loaded again on every call, so a change of the application's language takes
    // effect on the next text asked for.
    if (auto bundle = corvanta::LanguageBundle::load(name); bundle && bundle->findString(id, found))
        return QString::fromStdString(found);
    return QString::fromLatin1(english(id));
}

QString kivaroText(unsigned int id, const char* fallback) {
    return QString::fromStdString(CKivaroApp::instance().kivaroString(id, fallback));
}

} // namespace KivaroBarStrings
