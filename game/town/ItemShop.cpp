// The item shop: a top menu (buy, sell), the buy list over the catalogue of
// data/define/itemshop.txt, which stays open across purchases, and the sell
// list over the inventory at half price, rebuilt after every sale.
#include <algorithm>
#include <string>

#include "game/flow/DungeonMain.h"
#include "game/flow/DungeonSelect.h"
#include "game/rules/Saturate.h"
#include "game/town/Town.h"
#include "toveSDK/draw/ExtendedFont.h"
#include "toveSDK/draw/Font.h"
#include "toveSDK/frame/File.h"

namespace {

// The shop advances one step per call of runItemShop and keeps its place between calls in
// townScreen, in ShopWork and in the menu stack. The first call sets up the catalogue and the top
// menu; the value chosen there becomes the mode, which decides whether later calls go to
// shopSellStep or shopBuyStep. Both read the list that fillShopList built, whose item values are
// indices into the catalogue or the inventory, and both change m_ria and m_inventory directly. A
// step result of -2 closes the shop.
constexpr int kShopX = 155, kShopY = 45;

int LabelWidth(const std::string& text) {
  CExtendedFont font;
  font.SetFace(1);
  font.SetSize(12);
  font.SetText(text);
  int w = 0, h = 0;
  font.GetSize(w, h);
  return w;
}

}  // namespace

int CDungeonMain::runItemShop(int* townScreen, ShopWork* shop) {
  // Zero marks a fresh entry. The exits below set it back to 0, or the next visit would skip this
  // setup.
  if (*townScreen == 0) {
    *townScreen = 2;
    shop->sellColumn = 0;
    // A loaded catalogue is kept for later visits together with buyColumn, which is measured only
    // here. One that stayed empty is read again next time.
    if (shop->catalogue.empty()) {
      CFile file;
      if (file.Read(kShopCatalogueFile) == 0) {
        shop->catalogue = ShopCatalogue(std::string(static_cast<const char*>(file.GetMemory()), file.GetSize()));
      } else if (!file.IsReadMissing()) {
        // A catalogue that is there but damaged leaves the shop empty, told.
        ReportRefusedFile("CDungeonMain::runItemShop", kShopCatalogueFile, file.GetReadFault());
      }
      int widest = 0;
      for (const CDungeonItem& item : shop->catalogue) {
        CFont font;
        font.SetSize(12);
        font.SetFace(1);
        font.SetText(item.getDisplayName());
        int w = 0, h = 0;
        font.GetSize(w, h);
        widest = std::max(widest, w);
      }
      shop->buyColumn = widest + 4;
    }
    if (shop->catalogue.empty()) {
      *townScreen = 0;
      return 0;
    }
    shop->mode = 0;
    clearMenus();
    CDungeonSelect* top = new CDungeonSelect(3, this);
    top->centred = false;
    // The item's value becomes the mode: 2 buys, 1 sells, and 0 keeps the player in this menu.
    if (static_cast<int>(m_inventory.size()) < kMaxInventory) {
      top->addItem(0, "買う", "アイテムを買います。", 2, true);
    } else {
      top->addItem(0, "買う", "これ以上持ちきれません。", 0, true);
    }
    if (!m_inventory.empty()) {
      top->addItem(0, "売る", "持っているアイテムを\n売ります。", 1, true);
    } else {
      top->addItem(0, "売る", "アイテムを持っていません。", 0, true);
    }
    top->open(kShopX, kShopY, true, -1);
    pushMenu(top);
    return -1;
  }

  if (shop->mode == 0) {
    CDungeonSelect* top = topMenu();
    if (top == nullptr || !top->isFinished()) return -1;
    shop->mode = top->result;
    if (shop->mode == 0) {
      // "buy" with a full inventory or "sell" with an empty one: the menu
      // simply starts over.
      top->resetCursor();
      top->active = true;
    } else if (shop->mode == -1) {
      clearMenus();
      *townScreen = 0;
    } else {
      clearMenus();
      fillShopList(shop);
    }
    return -1;
  }

  // Only -2 is acted on here. A purchase, a refusal and a wait alike end in -1.
  const int step = shop->mode == 1 ? shopSellStep(shop) : shopBuyStep(shop);
  if (step == -2) {
    clearMenus();
    *townScreen = 0;
    return 1;
  }
  return -1;
}

void CDungeonMain::fillShopList(ShopWork* shop) {
  clearMenus();
  if (shop->mode == -1) return;
  const bool sell = shop->mode == 1;
  // A reference, not a copy: item values are positions in the live vector, so a list goes stale
  // once its source loses an element.
  const std::vector<CDungeonItem>& source = sell ? m_inventory : shop->catalogue;
  if (sell) {
    int widest = 0;
    for (const CDungeonItem& item : source) widest = std::max(widest, LabelWidth(item.getDisplayName()));
    shop->sellColumn = widest + 4;
  }
  CDungeonSelect* list = new CDungeonSelect(3, this);
  list->centred = false;
  int page = 0, onPage = 0, widest = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    // The eighth item, index 7, starts page 1, but its value stays 7 because values count on
    // across pages.
    if (onPage == kShopPerPage) {
      // Ten pages of seven: the rest of a longer list is not shown.
      if (page + 1 >= CDungeonSelect::kPages) break;
      ++page;
      onPage = 0;
    }
    const std::string label = ShopLabel(source[i], sell ? shop->sellColumn : shop->buyColumn, sell);
    list->addItem(page, label, source[i].getInfoText(), static_cast<int>(i), true);
    widest = std::max(widest, LabelWidth(label));
    ++onPage;
  }
  if (source.empty()) {
    const char* label = sell ? "アイテムを持っていません。" : "アイテムを売っていません。";
    // The value -1 fails the range check in the step methods, so deciding on this line leaves the
    // shop.
    list->addItem(0, label, "", -1, true);
    widest = LabelWidth(label);
  }
  list->minWidth = widest;
  list->keepOpen = !sell;
  list->open(kShopX, kShopY, true, -1);
  pushMenu(list);
}

int CDungeonMain::shopBuyStep(ShopWork* shop) {
  CDungeonSelect* list = topMenu();
  if (list == nullptr || list->state != CDungeonSelect::Decided) return -1;
  const int index = list->result;
  if (index < 0 || index >= static_cast<int>(shop->catalogue.size())) return -2;
  const CDungeonItem& item = shop->catalogue[static_cast<std::size_t>(index)];
  // Reopening before the checks leaves the list usable whatever the outcome; the index was taken
  // from the result beforehand.
  list->reopen();
  // Refusals stay silent: the list is simply open again.
  if (m_ria < item.getPrice()) return kTownNoRia;
  // Checked again for each purchase, since the list stays open while the inventory fills up.
  if (static_cast<int>(m_inventory.size()) >= kMaxInventory) return kTownCannotCarry;
  m_ria = Saturate(int64_t{m_ria} - item.getPrice());
  m_inventory.push_back(item);
  return kTownBought;
}

int CDungeonMain::shopSellStep(ShopWork* shop) {
  CDungeonSelect* window = topMenu();
  if (window == nullptr || !window->isFinished()) return -1;
  // One window means the list is still being used; a second one on top is the confirmation.
  if (m_townMenus.size() == 1) {
    const int index = window->result;
    if (index < 0 || index >= static_cast<int>(m_inventory.size())) {
      popMenu();
      return -2;
    }
    PushConfirmation(this, 120, 15, m_inventory[static_cast<std::size_t>(index)].getDisplayName() + "\n売りますか？");
    return -1;
  }
  const int answer = window->result;
  popMenu();
  if (answer != 0) return -2;
  // With the confirmation popped, the list is on top again and still holds the chosen index.
  const int index = topMenu()->result;
  if (index >= 0 && index < static_cast<int>(m_inventory.size())) {
    // Integer division rounds down, so a price of 25 pays 12. The item must be paid for before the
    // erase, which destroys it.
    m_ria = Saturate(int64_t{m_ria} + m_inventory[static_cast<std::size_t>(index)].getPrice() / 2);
    m_inventory.erase(m_inventory.begin() + index);
  }
  fillShopList(shop);
  return 0;
}
