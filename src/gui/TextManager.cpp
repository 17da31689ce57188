#include "gui/TextManager.h"

CTextManager& TextManager()
{
    static CTextManager instance;
    return instance;
}
