/*
 * Base of the wizard's pages: the constructor names the page by its template id and keeps it
 * hidden until the frame shows it, and usePageColours gives a page white backgrounds and black
 * text.
 */
#include "WizardPage.h"

#include <QPalette>

CWizardPage::CWizardPage(int templateId, QWidget* parent) : QWidget(parent), m_templateId(templateId) {
    setObjectName(QString::number(templateId));
    hide();
}

void CWizardPage::usePageColours() {
    // Disabled controls keep their grey text.
    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            colours.setColor(group, role, Qt::white);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            colours.setColor(group, role, Qt::black);
    }
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(QPalette::Disabled, role, Qt::white);
    setPalette(colours);
    // Needed so the page paints its white Window colour behind its controls.
    setAutoFillBackground(true);
}
