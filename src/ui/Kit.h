#pragma once

// The design system in one include. One line per piece: when to use it.
//
// Naming: the `ZEL` family (upper case) is the design vocabulary itself: the colour tokens
// (`ZEL::ink`), the button styles and the controls and presenters whose look is fixed by the
// design (`ZELToggle`, `ZELPageHeader`, `ZELModalCenter`). `Zel` (camel case) marks the kit's own
// base types that stand over a Qt class (`ZelToken`, `ZelLabel`, `ZelButton`, `ZelSpinner`,
// `ZelClickable`). Everything else, and every new piece, has a plain descriptive name with no
// prefix (`Card`, `Rule`, `Swatch`, `MessageBanner`): the `olvane::ui` namespace already says it
// belongs to the kit. Existing names stay as they are.
//
// Tokens
//   ZEL::ink, ZEL::bgPage, ...   every colour; ZelToken resolves per widget and appearance (never a QColor literal)
//   TextRole::title ... overline every text size, weight and face; label(role, text, colour, parent) makes the label;
//                                selectableLabel the same for text people may copy
//   SymbolSize::small/regular/large  a symbol beside text of that size
//   Spacing::xs ... page          every gap and inset; row() / column() lay them out
//   Appearance::instance().setOverride(dark)  force light or dark (tests, screenshots)
// Values
//   State<T>, Binding<T>         a value a page owns, and the handle a control reads and writes it through
// Text and symbols
//   ZelLabel                     plain text in a token colour, cut at kLabelTextLimit characters (labelText)
//   ElidedLabel                  one line cut with an ellipsis to its width (a list row's text)
//   SpacedLabel                  wrapped plain text with extra space between its lines, never cut (a dialog's message)
//   ReadingText                  engine text to read whole (a page body, a proposal, a memory, a reply): never cut,
//                                selectable, wrapped; grows in a page's scroll area, scrolls itself past growLimit
//   SymbolImage                  a tinted symbol; Symbols::paint when painting by hand
//   SectionLabel                 the upper-case caption with its square badge over a section
// Surfaces
//   Card                         a flat panel: surface fill and card edge, or a fill and stroke of its own (banners)
//   Rule                         a 1 pt line between rows or columns
//   Swatch                       a colour square or dot (legend key, status dot), optionally blinking (Blink)
//   AdaptiveGrid                 equal columns, as many as fit at a minimum width (metric cards)
//   FlowWrap                     items that wrap onto new lines (tags, words)
//   ToolbarRow                   two groups on one line while they fit, else stacked (a page's filters and actions)
// Controls
//   ZelButton + ZELPrimary / ZELSecondary / ZELGhost / ZELDanger   every push button
//   ZELIconButton                a symbol-only button (close, collapse); a panel's close button is keyboard reachable
//   AsyncButton                  a button whose action is a coroutine (spinner, failure alert)
//   BusyButton                   a button whose busy state the page sets (spinner in place of its symbol)
//   ZELToggle, ZELCheck          on/off; ZELSlider, ZELStepper numbers; ZELSegmented a few exclusive options
//   ZELSelect / makeSelect       one option of many, in a menu
//   zelField, ZELSearchField     text entry with the kit's chrome
// Page states
//   Loadable<T>                  the state of one load (idle, loading, loaded, failed)
//   LoadableContent<T>           spinner, content or error state for a Loadable built anew per value
//   ErrorStateView               a failure with nothing listed: the message and "Retry" fill the page
//   ErrorPane                    the error state for a changing failure sentence, made again only when it changes
//   MessageBanner                a failure while content is listed: one line above it
//   ActionBanner                 the outcome of an action, green or red, over the bottom of a list
//   SaveMark                     a form's "✓ Saved" beside its Save button, or the warning of a save that did not last
//   EmptyStateView               a page or pane with nothing to show
//   ZelSpinner                   something is running
//   humanMessage(error)          the one wording of a failure for people
// Lists
//   RowDelegate                  the base of every list row painter (hover and selection fills, focus ring, kept text layouts,
//                                one-line drawText and wrapping drawWrappedText, whole and kept per row)
//   RecordListView               the list those rows are painted in (kit look; click, Return or Space activates a row)
//   FooterListModel              a list model whose records end in a "Load more" row
//   RecordListModel<Record>      the item model of a list of engine records, rows kept by id (a new list changes only rows that differ)
//   ActionRowDelegate            a row painter whose rows end in borderless controls ("Revoke", a trash symbol)
//   FullHeightListView           a list inside a scrolling page, as tall as its rows
//   RelativeTimeRefresh          repaints a list's painted relative times ("hace 5m") every 30 s while it is on screen
//   plainScroll(content)         the frameless, focus-less vertical scroll area of a page or panel
//   FittedScroll                 the same, as tall as its content until its layout gives it less (a dialog's message);
//                                a Tab stop scrolled by the keys while it scrolls
//   KeyboardScroll::attach(box)  a box of text taller than its space is reached by Tab and scrolled by the keys
//   ScrollBarStyle::install()    every scroll bar drawn in the tokens (the application's style, set at start-up)
// Small views
//   StatsCard, LifecycleBadge, RelativeTimeText, ZELLogoPill, SendPill, AppGlyphTile
// Headers and presenting
//   ZELPageHeader, ZELHeaderBand, ZELModalHeader   title bands of pages and modals
//   zelModal, zelConfirm, zelAlert, ZELModalCenter, ZELOverlayCenter, installOverlayAndModalHosts(windowContent)
//                                panels over a dimmed window; the top one holds the keyboard and hands it back on closing
//   SaveFileChooser, chooseJsonSaveFile   where an export is written (awaited window-modal save dialog; tests answer it)
//   OpenFileChooser, chooseExistingFile, jsonOpenFileChooser   which existing file to use (awaited window-modal open dialog; tests answer it)
//   askFileDialog(dialog)        shows a prepared file dialog and awaits its answer (the choosers use it)
// Secrets
//   copySecret(text)             a key shown once onto the clipboard, marked so clipboard managers drop it
// Keyboard and accessibility
//   zelFocusRing(widget)         the focus ring of every focusable control; paintFocusRing(painter, rect, widget) in delegates
//   ZelAccessible                role, name, state and value of a painted control (installed by initResources())
// Motion and pointer
//   blurIn, BlurInText, zelBlink, MotionEffect, Motion::*; zelPointer, zelHoverFill, zelGlass, CursorRegistry
//   Blink                        the brand's blink: opacity 1 to 0.35 and back, easing, a frame each 0.05 of opacity
//   OnScreenTimer                the timer of anything drawn in motion: ticks only while its widget is on screen
//   isOnScreen(widget)           shown, in a window that is shown and not minimised (the one test of "on screen")
//   Backdrop                     a copy of what a small widget's ancestors paint under it, so it can paint opaquely
//   AncestorWatch                filters the events of a widget's ancestors (its moves on screen)
//   SpinnerTurn                  turns a spinner painted inside a widget (ZelSpinner, the busy buttons)
//
// Call initResources(), ZELFonts::registerBundledFonts() and ScrollBarStyle::install() once at start-up.

#include "ui/Accessible.h"
#include "ui/ActionBanner.h"
#include "ui/ActionRowDelegate.h"
#include "ui/AdaptiveGrid.h"
#include "ui/AncestorWatch.h"
#include "ui/AsyncButton.h"
#include "ui/Backdrop.h"
#include "ui/Binding.h"
#include "ui/Blink.h"
#include "ui/BusyButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/ErrorPane.h"
#include "ui/Fields.h"
#include "ui/FileDialog.h"
#include "ui/FittedScroll.h"
#include "ui/Flow.h"
#include "ui/FocusRing.h"
#include "ui/FooterListModel.h"
#include "ui/FullHeightListView.h"
#include "ui/Glyphs.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/KeyboardScroll.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/Motion.h"
#include "ui/MotionEffect.h"
#include "ui/OnScreen.h"
#include "ui/OnScreenTimer.h"
#include "ui/OpenDialog.h"
#include "ui/Overlay.h"
#include "ui/Painting.h"
#include "ui/PlainScroll.h"
#include "ui/Pointer.h"
#include "ui/ReadingText.h"
#include "ui/RecordListModel.h"
#include "ui/RecordListView.h"
#include "ui/RelativeTimeRefresh.h"
#include "ui/RowDelegate.h"
#include "ui/Rule.h"
#include "ui/SaveDialog.h"
#include "ui/SaveMark.h"
#include "ui/ScrollBarStyle.h"
#include "ui/SecretClipboard.h"
#include "ui/SmallViews.h"
#include "ui/SpacedLabel.h"
#include "ui/Spacing.h"
#include "ui/SpinnerTurn.h"
#include "ui/Swatch.h"
#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/ToolbarRow.h"
#include "ui/UiResources.h"
#include "ui/Zel.h"
#include "ui/ZelFonts.h"
#include "ui/ZelLabel.h"
