// Widgets for a launcher: windows, OpenGL canvases, panels with a label, combo boxes and
// buttons, with items, selection, layout and focus. Widgets report through events: a button
// press or a combo-box choice is EVENT_GADGETACTION, a canvas that needs drawing
// EVENT_GADGETPAINT, a window's close box EVENT_WINDOWCLOSE (the window stays open), each with
// the gadget as source. WaitEvent runs the widgets while it waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/runtime.h"

enum GadgetKind : int { GADGET_DESKTOP, GADGET_WINDOW, GADGET_CANVAS, GADGET_PANEL, GADGET_COMBOBOX, GADGET_BUTTON };

// Styles. Windows: 1 a title bar, 2 resizable. Panels: 1 a border, 2 the label as a group title
// (3 both). Buttons: 4 a default button that Enter presses; any other value a push button.
enum GadgetStyle : int {
  WINDOW_TITLEBAR = 1, WINDOW_RESIZABLE = 2,
  PANEL_BORDER = 1, PANEL_GROUP = 2,
  BUTTON_OK = 4,
};

// Layout rules per edge for a gadget whose parent changes size: the edge keeps its distance to
// the parent's matching edge (aligned), scales with the parent (relative), or the gadget keeps
// its size around its centre (centred).
enum EdgeRule : int { EDGE_CENTERED = 0, EDGE_ALIGNED = 1, EDGE_RELATIVE = 2 };

struct GadgetImpl;

class TGadget : public Object, public std::enable_shared_from_this<TGadget> {
 public:
  explicit TGadget(GadgetKind k);
  ~TGadget() override;
  GadgetKind kind;
  std::weak_ptr<TGadget> parent;
  std::vector<std::shared_ptr<TGadget>> children;
  std::vector<std::string> items;
  std::vector<ObjectPtr> item_extras;
  std::unique_ptr<GadgetImpl> impl;  // the toolkit's widget; empty once freed
};
using TGadgetPtr = std::shared_ptr<TGadget>;

TGadgetPtr GetDesktopGadget();  // its client size is the screen's
TGadgetPtr CreateWindowGadget(const std::string& title, int x, int y, int width, int height,
                              const TGadgetPtr& group = nullptr, int style = WINDOW_TITLEBAR);
TGadgetPtr CreateCanvasGadget(int x, int y, int width, int height, const TGadgetPtr& group, int style = 0);
TGadgetPtr CreatePanelGadget(int x, int y, int width, int height, const TGadgetPtr& group, int style = 0,
                             const std::string& title = "");
TGadgetPtr CreateComboBoxGadget(int x, int y, int width, int height, const TGadgetPtr& group, int style = 0);
TGadgetPtr CreateButtonGadget(const std::string& text, int x, int y, int width, int height,
                              const TGadgetPtr& group, int style = 0);

// Items of a combo box. Returns the new item's index.
int AddGadgetItem(const TGadgetPtr& gadget, const std::string& text, int flags = 0, int icon = -1,
                  const std::string& tip = "", ObjectPtr extra = nullptr);
void SelectGadgetItem(const TGadgetPtr& gadget, int index);
int SelectedGadgetItem(const TGadgetPtr& gadget);  // -1 when none
int CountGadgetItems(const TGadgetPtr& gadget);
std::string GadgetItemText(const TGadgetPtr& gadget, int index);
ObjectPtr GadgetItemExtra(const TGadgetPtr& gadget, int index);

void SetGadgetLayout(const TGadgetPtr& gadget, int left, int right, int top, int bottom);
void ActivateGadget(const TGadgetPtr& gadget);  // gives it the keyboard focus
void SetGadgetText(const TGadgetPtr& gadget, const std::string& text);
std::string GadgetText(const TGadgetPtr& gadget);
void RedrawGadget(const TGadgetPtr& gadget);    // a canvas gets a paint event
// Frees the gadget and everything inside it; a window closes at once.
void CleanUpGadget(const TGadgetPtr& gadget);

int GadgetX(const TGadgetPtr& gadget);
int GadgetY(const TGadgetPtr& gadget);
int GadgetWidth(const TGadgetPtr& gadget);
int GadgetHeight(const TGadgetPtr& gadget);
int GadgetClientWidth(const TGadgetPtr& gadget);
int GadgetClientHeight(const TGadgetPtr& gadget);

// The graphics of a canvas: its OpenGL context, for SetCurrentGraphics and FlipGraphics.
TGraphicsPtr GetCanvasGraphics(const TGadgetPtr& canvas);
