// Placeholder until the terms dialog lands.
#include "eula.h"

EULA::EULA(QWidget *parent) : QDialog(parent) {}
EULA::~EULA() = default;
