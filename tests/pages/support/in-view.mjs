// What the owner can see and reach on a screen of the workspace, judged in
// the page: every visible control (button, link, field, select) must be
// painted where it stands, not under another element, and lie where
// scrolling can bring it; no word of the page's own texts may break across
// two lines.
//
// A control is judged on the part of it that is in view: inside the window,
// inside every box that clips it, and below the frameless window's title
// band (body::before), beneath which the page scrolls as beneath the
// window's edge. What covers that part is what the browser hit-tests there,
// except for the alerts: a modal dialog makes the rest of the page inert,
// alerts included, and hit-testing then sees through them, so the alerts'
// boxes are laid over every control instead. A control under an alert is
// still in reach when scrolling can bring it out from under the stack (the
// alerts are passing; the content they float over scrolls); one that no
// scrolling frees (a dialog's footer, the end of the page) is covered.

// Problems on the screen as it stands, each one line: the control, and what
// is wrong with it. `rowControlsInView`: a control in a table row must be in
// view without scrolling its table sideways. `ownTexts`: what the document
// holds (names, services, contacts), left out of the word check. `within`:
// a selector of the part of the page in use while a layer other than a
// modal dialog (the guided tour) holds the rest; by default the topmost
// modal dialog, else the whole page. `words`: whether to look for broken
// words too (how text wraps does not change as the page scrolls).
export function problemsInView(page, { rowControlsInView = false, ownTexts = [], within = null, words = true } = {}) {
  return page.evaluate(judgeScreen, { rowControlsInView, ownTexts, within, words });
}

// Runs in the page.
function judgeScreen({ rowControlsInView, ownTexts, within, words }) {
  const CONTROLS = 'button, a[href], input:not([type="hidden"]), select, textarea, summary';
  const problems = [];
  const viewWidth = document.documentElement.clientWidth;
  const viewHeight = window.innerHeight;

  const name = (element) => {
    if (!element) return 'nothing';
    if (element === document.body || element === document.documentElement) return element.tagName.toLowerCase();
    const text = (element.getAttribute('aria-label') || element.getAttribute('title') || element.textContent
      || element.value || element.getAttribute('placeholder') || '').trim().replace(/\s+/g, ' ').slice(0, 48);
    const id = element.id ? `#${element.id}` : '';
    const classes = [...element.classList].slice(0, 2).map((one) => `.${one}`).join('');
    return `${element.tagName.toLowerCase()}${id}${classes}${text ? ` "${text}"` : ''}`;
  };
  const intersect = (a, b) => {
    const box = {
      left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
      right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom),
    };
    return box.right - box.left >= 1 && box.bottom - box.top >= 1 ? box : null;
  };
  const scrolls = (value) => value === 'auto' || value === 'scroll';
  // Styles do not change while the screen is judged; many boxes share
  // ancestors.
  const styles = new Map();
  const styleOf = (element) => {
    if (!styles.has(element)) styles.set(element, getComputedStyle(element));
    return styles.get(element);
  };
  const inTopLayer = (element) => element.matches('dialog:modal, :popover-open');

  // The title band of the frameless window, when there is one.
  const band = getComputedStyle(document.body, '::before');
  const bandBottom = band.position === 'fixed' && band.content !== 'none' ? parseFloat(band.height) || 0 : 0;

  // The topmost open modal dialog: the rest of the page is inert behind it.
  const modals = [...document.querySelectorAll('dialog')].filter((dialog) => dialog.matches(':modal'));
  const topModal = modals.find((dialog) => {
    const box = dialog.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + Math.min(box.height / 2, 40));
    return hit && dialog.contains(hit);
  }) ?? modals[modals.length - 1];

  const alerts = [...document.querySelectorAll('#toast .app-alert')]
    .filter((alert) => alert.checkVisibility())
    .map((alert) => alert.getBoundingClientRect());

  if (document.scrollingElement.scrollWidth > document.scrollingElement.clientWidth + 1) {
    problems.push('the window scrolls sideways');
  }

  // The boxes that clip `control`, innermost first, up to the first fixed or
  // top-layer box (nothing outside that one clips it), each with whether it
  // scrolls along each axis.
  function clippers(control) {
    const found = [];
    for (let box = control.parentElement; box && box !== document.body && box !== document.documentElement;
      box = box.parentElement) {
      const style = styleOf(box);
      if (style.display !== 'contents' && (style.overflowX !== 'visible' || style.overflowY !== 'visible')) {
        const outer = box.getBoundingClientRect();
        const left = outer.left + box.clientLeft;
        const top = outer.top + box.clientTop;
        found.push({
          box, scrollsX: scrolls(style.overflowX), scrollsY: scrolls(style.overflowY),
          rect: { left, top, right: left + box.clientWidth, bottom: top + box.clientHeight },
        });
      }
      if (style.position === 'fixed' || inTopLayer(box)) break;
    }
    return found;
  }

  // Whether `control` sits in the page's own flow (beneath the title band)
  // rather than in a fixed or top-layer box.
  const flows = new Map();
  function inFlow(element) {
    if (!element || element === document.body) return true;
    if (!flows.has(element)) {
      flows.set(element, styleOf(element).position !== 'fixed' && !inTopLayer(element) && inFlow(element.parentElement));
    }
    return flows.get(element);
  }

  function viewOf(control) {
    return { left: 0, top: inFlow(control) ? bandBottom : 0, right: viewWidth, bottom: viewHeight };
  }

  // Which scrolling boxes hold `control`, innermost first, the window last.
  function scrollersOf(control) {
    const found = clippers(control).filter((clip) => clip.scrollsY).map((clip) => clip.box);
    if (inFlow(control)) found.push(document.scrollingElement);
    return found;
  }

  // Whether scrolling one of the boxes that hold `control` brings it whole
  // into view and clear of every alert; each box is put back as it was.
  function scrollsOutFromUnderAlerts(control) {
    const alertTop = Math.min(...alerts.map((alert) => alert.top));
    for (const scroller of scrollersOf(control)) {
      const before = scroller.scrollTop;
      const rect = control.getBoundingClientRect();
      scroller.scrollTop = before + (rect.bottom - alertTop) + 2;
      const moved = control.getBoundingClientRect();
      const visible = clippers(control).reduce((box, clip) => box && intersect(box, clip.rect), intersect(moved, viewOf(control)));
      const whole = visible && visible.bottom - visible.top >= moved.height - 1;
      const clear = alerts.every((alert) => !intersect(moved, alert));
      scroller.scrollTop = before;
      if (whole && clear) return true;
    }
    return false;
  }

  // The element painted on top at (x, y) covers `control` there, unless it is
  // the control, a part of it, a box around it, its label, the page's own
  // background (the title band, or nothing at all), a sticky edge of a box
  // that scrolls the control beneath it, or an alert (judged by its box).
  function coverAt(control, x, y) {
    const hit = document.elementFromPoint(x, y);
    if (!hit || hit === control || control.contains(hit) || hit.contains(control)) return null;
    if (hit === document.body || hit === document.documentElement || hit.closest('#toast')) return null;
    if (hit.closest('label')?.control === control) return null;
    let sticky = hit;
    while (sticky && styleOf(sticky).position !== 'sticky') sticky = sticky.parentElement;
    if (sticky && !sticky.contains(control)) {
      const holders = scrollersOf(control);
      for (let box = sticky.parentElement; box; box = box.parentElement) {
        if (holders.includes(box)) return null;
        if (box === document.body) return holders.includes(document.scrollingElement) ? null : hit;
      }
    }
    return hit;
  }

  const part = within ? document.querySelector(within) : topModal;
  const scope = part ? [part, document.getElementById('toast')] : [document.body];
  const controls = scope.flatMap((root) => [...root.querySelectorAll(CONTROLS)]);
  for (const control of controls) {
    if (!control.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const rect = control.getBoundingClientRect();
    if (rect.width < 2 || rect.height < 2) continue;
    const label = name(control);
    const clips = clippers(control);

    // Out of reach: beyond a box that clips without scrolling, or before the
    // page's start; a row control beyond its table's sideways scroll.
    for (const clip of clips) {
      const outX = rect.left < clip.rect.left - 1 || rect.right > clip.rect.right + 1;
      const outY = rect.top < clip.rect.top - 1 || rect.bottom > clip.rect.bottom + 1;
      if ((outX && !clip.scrollsX) || (outY && !clip.scrollsY)) {
        problems.push(`${label}: cut off by ${name(clip.box)}`);
      } else if (outX && rowControlsInView && control.closest('td')) {
        problems.push(`${label}: out of view unless ${name(clip.box)} is scrolled sideways`);
      }
    }
    const beforeStartX = rect.left + window.scrollX < -1 && !clips.some((clip) => clip.scrollsX);
    const beforeStartY = rect.top + window.scrollY < -1 && !clips.some((clip) => clip.scrollsY);
    if (inFlow(control) && (beforeStartX || beforeStartY)) {
      problems.push(`${label}: before the start of the page`);
    }
    if (!inFlow(control) && !clips.some((clip) => clip.scrollsY)
      && (rect.top < -1 || rect.bottom > viewHeight + 1 || rect.left < -1 || rect.right > viewWidth + 1)) {
      problems.push(`${label}: outside the window`);
    }

    const visible = clips.reduce((box, clip) => box && intersect(box, clip.rect), intersect(rect, viewOf(control)));
    if (!visible) continue;

    // Painted over: the middle of the part in view, the middles of its four
    // edges (a little inside, clear of rounded corners) and two more points
    // along its middle line.
    const width = visible.right - visible.left;
    const height = visible.bottom - visible.top;
    const inset = Math.min(3, width / 4, height / 4);
    const points = [[0.5, 0.5], [0.25, 0.5], [0.75, 0.5]].map(([fx, fy]) => [fx * width, fy * height])
      .concat([[width / 2, inset], [width / 2, height - inset], [inset, height / 2], [width - inset, height / 2]]);
    // The alerts are painted above everything else (and are inert, so not
    // hit-tested, while a modal dialog is open).
    const covers = new Set();
    if (control.closest('#toast')) continue;
    for (const [dx, dy] of points) {
      const cover = coverAt(control, visible.left + dx, visible.top + dy);
      if (cover) covers.add(name(cover));
    }
    for (const cover of covers) problems.push(`${label}: under ${cover}`);

    if (alerts.some((alert) => intersect(visible, alert))
      && !scrollsOutFromUnderAlerts(control)) {
      problems.push(`${label}: under the alerts, and no scrolling frees it`);
    }
  }

  if (!words) return [...new Set(problems)];

  // Words of the page's own texts broken across two lines.
  const own = ownTexts.filter((text) => text.length >= 4);
  const walker = document.createTreeWalker(part ?? document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data;
    const parent = node.parentElement;
    if (!/\p{L}\p{L}/u.test(text) || !parent || parent.closest('script, style, select, textarea')) continue;
    if (own.some((value) => text.includes(value) || value.includes(text.trim()))) continue;
    if (!parent.checkVisibility({ visibilityProperty: true })) continue;
    range.selectNodeContents(node);
    const lines = new Set([...range.getClientRects()].map((line) => Math.round(line.top)));
    if (lines.size < 2) continue;
    let previous = null;
    for (let index = 0; index < text.length; index += 1) {
      range.setStart(node, index);
      range.setEnd(node, index + 1);
      const box = range.getClientRects()[0];
      if (!box) continue;
      const letter = /[\p{L}\p{M}]/u.test(text[index]);
      if (previous && letter && previous.letter && box.top > previous.bottom - 2) {
        const start = text.slice(0, index).search(/[\p{L}\p{M}]+$/u);
        const end = index + text.slice(index).search(/[^\p{L}\p{M}]|$/u);
        problems.push(`"${text.slice(start, end)}" breaks inside the word (in ${name(parent)})`);
      }
      previous = { letter, bottom: box.bottom };
    }
  }
  return [...new Set(problems)];
}
