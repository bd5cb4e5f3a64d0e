// Making a dialog's list and finding its selection.
#include "plugin/ui/ItemList.h"

#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ListCellDrawing.h"

namespace kivo {

tb::ListHandle CreateItemList(tb::DialogPtr dialog, std::int16_t item, tb::UserItemProc drawItem,
                              std::int16_t cellDrawing) {
    if (cellDrawing == kTwoColumnCellDrawing) RegisterListCellDrawing();
    tb::Rect view = GetItemBox(dialog, item);
    view.right = static_cast<std::int16_t>(view.right - kScrollBarWidth);
    constexpr std::int16_t kNoRows = 0, kOneColumn = 1;
    const tb::Point defaultCellSize{};
    tb::ListHandle list = tb::LNew(view, kNoRows, kOneColumn, defaultCellSize, cellDrawing, dialog,
                                   /*drawIt=*/true, /*hasGrow=*/false, /*scrollHoriz=*/false, /*scrollVert=*/true);
    if (list == nullptr) return nullptr;
    tb::LSetSelFlags(tb::lOnlyOne, list);
    kivo::SetUserItemProc(dialog, item, drawItem);
    return list;
}

std::optional<tb::Cell> FirstSelectedCell(tb::ListHandle list) {
    tb::Cell cell{};
    if (list == nullptr || !tb::LGetSelect(true, &cell, list)) return std::nullopt;
    return cell;
}

}  // namespace kivo
