/*
 * Holds the operator texts in tables indexed by number and fills the help and cycle-name tables
 * with Czech. The tables start empty, so InitCzech has to run before a lookup can return a text.
 * They carry no lock: filling them must not overlap with another thread that shows a message,
 * because showing one reads the help table.
 */
#include "core/message_texts.h"

#include "core/event_log.h"

namespace mivora {

// The bounds belong to the numbering: a text with a number past the end needs a larger bound here
// and in the matching declaration.
IndexedArray<std::string, 0, 327> MsgText;
IndexedArray<std::string, 1, 34> MsgHelp;
IndexedArray<std::string, 1, 7> CycleName;

namespace {

// The texts stand as the operator has always read them, typing errors included.
void FillHelp()
{
    // Clearing first leaves the numbers skipped below, such as 5, 7 and 12, as empty strings,
    // which callers see as a message without help.
    MsgHelp = {};
    // Adjacent literals are joined without a separator, so the space before a closing quote is
    // what keeps the words of two source lines apart.
    MsgHelp[1] =
        "V načítaném NC souboru chybí v prvním rychloposuvu po výměně souřadnice X. Doplňte souřadnici a načtěte "
        "soubor znova.";
    MsgHelp[2] =
        "V načítaném NC souboru chybí v prvním rychloposuvu po výměně souřadnice Y. Doplňte souřadnici a načtěte "
        "soubor znova.";
    MsgHelp[3] =
        "V načítaném NC souboru chybí v prvním rychloposuvu po výměně souřadnice Z. Doplňte souřadnici a načtěte "
        "soubor znova.";
    MsgHelp[4] =
        "V načítaném NC souboru je pohyb stroje (G0,G1,G2,G3) před výměnou nástroje. Napřed je potřeba provést výměnu "
        "nástroje (T<číslo nástroje> a pak pohyb rychloposuvem.";
    // The range 1-64 is written out in the text and matches the bounds of the tool table in RGlob;
    // changing those bounds means changing this sentence too.
    MsgHelp[6] =
        "V načítaném NC souboru je výměna nástroje s číslem mimo povolený rozsah. Změňte v NC souboru číslo nástroje "
        "tak, aby bylo v rozmězí 1-64.";
    MsgHelp[8] =
        "V načítaném NC souboru byl nalezena souřadnice bez kódu pohybu. Doplňte k souřadnici kód pohybu "
        "(G0=rychloposuv, G1=pracovní posuv atd.) a načtětě soubor znova.";
    MsgHelp[9] =
        "Soubor s nastavením vstupu G kódů gcode.gcfg nebyl v adresáři Mivora light nalezen. Přeinstalujte Mivora "
        "light nebo soubor obnovte ze zálohy.";
    MsgHelp[10] = "Počkejte až systém dokončí referenci stroje, až potom ji můžete spustit znova.";
    MsgHelp[11] = "Zkontrolujte připojení jednotky KPX k PC a zda je jednotka připojena k napájení a zapnutá.";
    // This text promises the operator what yes and no will do, so code asking the question with
    // this help index must act accordingly.
    MsgHelp[13] =
        "Pokud odpovíte ano, stroj před měřením napřed ještě odjede na nastavenou polohu. Když odpovíte ne, systém "
        "spustí měření senzorem na aktuální poloze.";
    MsgHelp[14] =
        "Zkontrolujte jestli tlačítko Start není stisknuté nebo zaseklé nebo odpojené. Pokud není. použijte funkci "
        "Změnit polaritu. V případě že ani to nepomohlo, použijte tlačítko Vypnout funkci a kontaktujte technickou "
        "podporu.";
    MsgHelp[15] =
        "Zkontrolujte jestli tlačítko Stopnení stisknuté nebo zaseklé nebo odpojené. Pokud není. použijte funkci "
        "Změnit polaritu. V případě že ani to nepomohlo, použijte tlačítko Vypnout funkci a kontaktujte technickou "
        "podporu.";
    MsgHelp[16] =
        "Funkce tlačítka Start je vypnuta. nebude možné ho použít pro spuštění obrábění nebo pro pokračování v "
        "obrábění po jeho přerušení.";
    MsgHelp[17] =
        "Funkce tlačítka Stop je vypnuta a nebude možné ho použít pro přerušení obrábění nebo pro jeho ukončení po "
        "jeho přerušení.";
    // Names the settings page and button as the operator sees them; the wording has to follow when
    // those are renamed.
    MsgHelp[22] =
        "Nastavený COM port nelze otevřít, v PC neexistuje. Použijte volbu automatické detekce připojené jednotky v "
        "Nastavení/Komunikace tlačítko Najít KPX.";
    MsgHelp[24] =
        "Novější verzi programu najdete na webových stránkách výrobce v části Ke stažení. Ukončete Mivora Dazuv, "
        "stáhněte instalační soubor nové verze a nainstalujte ji.";
    MsgHelp[25] =
        "Jestliže PC není připojeno k internetu, můžete kontrolu aktualizací vypnout v Nastavení/Systém/v části "
        "Aktualizace pomocí zaškrtávátka Kontrolovat dostupnost update.";
    MsgHelp[26] = "Při odpovědi OK se stroj zkalibruje najetím na referenční spínače a určí tak svoji polohu.";
    MsgHelp[27] =
        "Stroj není připojen. použijte napřed tlačítko Připojit k připojení stroje. V případě že se Mivora light "
        "nepovede ke stroji připojit, zkontrolujte připojení PC ke stroji a zda je stroj zapnut.";
    MsgHelp[28] =
        "Ještě nebyl otevřen žádný soubor k obrábění nebo nebyl načten v pořádku. napřed otevřte soubor k obrábění "
        "pomocí tlačítka Otevřít.";
    MsgHelp[29] =
        "Ještě neproběhly reference stroje nebo nebyli provedeny v pořádku bez chyby. Použijte napřed tlačítko "
        "Reference nebo zjistěte a odstraňte příčinu, proč neproběhly v pořádku.";
    MsgHelp[30] =
        "Strojní dráhy zasahují mimo povolený pracovní prostor stroje. posňte polotovar na stroji tak, aby po "
        "nastavení jeho počátku se strojní dráhy do pracovního prostoru vešly.";
    MsgHelp[31] =
        "Ukončení Mivora light. Při ukončení dojde k uložení nastaveného počátku polotovaru i nastavení stroje.";
    MsgHelp[32] =
        "Při dotazu na povolení číst ze zařízení musíte odpovědět ANO, jinak nebude mít Mivora Dazuv přístup k "
        "úložišti a nebude možné otevírat soubory k obrábění";
    MsgHelp[33] =
        "Při dotazu na povolení přístupu k internetu musíte odpovědět ANO, jinak nebude moct Mivora Dazuv kontrolovat "
        "dostupnost novější verze";
    // The one entry placed by a named constant. Its value must lie within 1 to 34 and differ from
    // the literal numbers above, because this assignment runs last and would replace the earlier
    // text.
    MsgHelp[kHelpPortInUse] =
        "Nastavený COM port je otevřen jiným programem (jinou stanicí Mivora, terminálem nebo simulátorem). Ukončete "
        "program, který port používá, nebo nastavte jiný port v Nastavení/Komunikace.";
}

// Assigns all seven entries, so a repeated call needs no clearing first.
void FillCycleNames()
{
    CycleName[1] = "Cyklus G81";
    CycleName[2] = "Konec cyklu";
    CycleName[3] = "Cyklus G82";
    CycleName[4] = "Prodleva";
    CycleName[5] = "Cyklus G83";
    CycleName[6] = "Cyklus G85";
    CycleName[7] = "Cyklus G89";
}

}  // namespace

// Can be called again: each table is emptied or fully overwritten. MsgText is left with empty
// strings in all its entries; texts go into MsgHelp and CycleName.
void InitCzech()
{
    TLog::Sys("Sys:Init Czech");
    MsgText = {};
    FillHelp();
    FillCycleNames();
}

std::string HelpText(int index)
{
    // The range test must come before the indexing, since callers pass 0 for no help. Indexes 0
    // and 35 fall outside and give an empty string, as does 5, which is inside but has no text.
    // The result is a copy, so a request keeps its help text even if the table is refilled later.
    return MsgHelp.Contains(index) ? MsgHelp[index] : std::string();
}

}  // namespace mivora
