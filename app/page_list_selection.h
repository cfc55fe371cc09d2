#pragma once
// Which pages the user selected in the page list: the one place the organising commands read it.

#include <vector>

class QAbstractItemView;

// The 0-based pages whose entries are selected in `list`, ascending, each once.
std::vector<int> selected_pages(const QAbstractItemView& list);
