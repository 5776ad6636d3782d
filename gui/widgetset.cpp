/*
 * Returns the Qt platform plugin's name, or an empty string when there is no application object.
 */
#include "gui/widgetset.h"

#include <QGuiApplication>

std::string WidgetSetName() {
    if (QGuiApplication::instance() == nullptr) return std::string();
    return QGuiApplication::platformName().toStdString();
}
