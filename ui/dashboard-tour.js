'use strict';

// The guided tour of the sidebar: a spotlight on one button at a time, a
// pointer and a card that says what the button is for. It never changes a
// record; whether an owner has seen it is remembered on this device.

let dashboardTourIndex = -1;

const {
  dashboardTourSeenKey, dashboardTourPlacement, prepareWorkspaceTour, maybeStartDashboardTour, stopDashboardTour,
  scheduleDashboardTourPosition, dashboardGuideSettings,
} = (() => {
  // A step highlights the first element of `selector`, showing `page` first.
  const dashboardTourSteps = Object.freeze([
    ['Overview', 'Your day starts here',
      'Click Overview to see today’s bookings, balances and booking trends.'],
    ['Services', 'Start with your services',
      'Click Services to add what you offer, with a duration and fixed or duration-based price.'],
    ['Employees', 'Bring your team together',
      'Click Employees to register your team, choose roles and set working hours or time off.'],
    ['Calendar', 'Find the right time',
      'Click Calendar to view bookings by day, week, month or year. Filter by date, employee or status, and browse busy days five bookings at a time.'],
    ['Clients', 'Know your customers',
      'Click Clients to see booking history, promote regular customers and create their QR passes.'],
    ['Waiting list', 'Keep a place in the queue',
      'Click Waiting list to review queued customers, edit preferences or find a free slot. Add them using the Waiting list option in New appointment, with customer details entered once.'],
    ['Reports', 'Review your business',
      'Click Reports to choose a month or year, review bookings, statuses, completed-service earnings and deposits, and download a PDF report.'],
    ['Settings', 'Make the workspace yours',
      'Click Settings for business details, language, text size and backups. Use Guide in the top bar to replay this tour anytime.'],
  ].map(([name, title, text]) => Object.freeze({ selector: `#nav [data-page="${name}"]`, page: '', title, text }))
    .concat(Object.freeze({
      selector: '[data-action="new"]',
      page: 'Overview',
      title: 'Ready for your first booking',
      text: 'Click New appointment. Fill customer details, choose Next, then select Schedule appointment or Waiting list. Review the service and schedule or preferences before saving.',
    })));
  // Seen keys of this page run: they stand in for a storage that refuses.
  const dashboardTourSeen = new Set();
  let dashboardTourKey = '';
  let dashboardTourSession = 0;
  let dashboardTourTarget = null;
  let dashboardTourFrame = 0;

  const KEY_PREFIX = 'orvane-guide-v1:';
  const SEEN = 'seen';
  const CLOSE_DIALOG_TEXT = 'Close the open dialog before starting the guide.';
  const READY_TEXT = 'You’re ready. Use Guide in the top bar to replay this tour anytime.';

  // Geometry of the layer, in CSS pixels.
  const SPOTLIGHT_GROWTH = 5;
  const SPOTLIGHT_INSET = 4;
  const CARD_GAP = 22;
  const CARD_MARGIN = 12;
  const POINTER_ACROSS = 0.7;
  const POINTER_DOWN = 0.6;
  const POINTER_LEFT_ROOM = 10;
  const POINTER_RIGHT_ROOM = 12;
  const POINTER_TRAVEL_X = 180;
  const POINTER_TRAVEL_Y = 100;

  const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

  // --- Seen flag ------------------------------------------------------------

  // Lone surrogates would make encodeURIComponent throw; they become U+FFFD.
  function wellFormed(text) {
    return Array.from(text, (character) =>
      (character.length === 1 && character >= '\uD800' && character <= '\uDFFF' ? '\uFFFD' : character)).join('');
  }

  // The device preference that remembers the tour for `identity`, or '' for
  // none (an owner without a business profile).
  function dashboardTourSeenKey(identity) {
    const normalized = String(identity ?? '').trim().toLowerCase();
    return normalized ? KEY_PREFIX + encodeURIComponent(wellFormed(normalized)) : '';
  }

  function storedSeen(key) {
    try {
      return localStorage.getItem(key) === SEEN;
    } catch {
      return false;
    }
  }

  function wasSeen(key) {
    return dashboardTourSeen.has(key) || storedSeen(key);
  }

  function markSeen(key) {
    dashboardTourSeen.add(key);
    try {
      localStorage.setItem(key, SEEN);
    } catch {
      // The page run's set remembers it.
    }
  }

  // --- Placement ------------------------------------------------------------

  function blocker(left, top, right, bottom) {
    return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
  }

  // The card's corner nearest to `point`.
  function nearestCorner(card, size, point) {
    const corners = [[card.x, card.y], [card.x + size.width, card.y],
      [card.x, card.y + size.height], [card.x + size.width, card.y + size.height]];
    const distance = ([x, y]) => Math.hypot(x - point.x, y - point.y);
    return corners.reduce((best, corner) => (distance(corner) < distance(best) ? corner : best));
  }

  // Where everything goes in a window of `view` {width, height}, for a target
  // box {left, top, right, bottom} (null for the welcome card) and a card of
  // `size` {width, height}: the spotlight box (or null), the four blockers
  // {left, top, width, height}, the card's corner {x, y} and the pointer's tip
  // with the start of its travel relative to it (or null).
  function dashboardTourPlacement(view, target, size) {
    const { width, height } = view;
    const keepInside = (x, y) => ({
      x: Math.max(CARD_MARGIN, Math.min(x, width - size.width - CARD_MARGIN)),
      y: Math.max(CARD_MARGIN, Math.min(y, height - size.height - CARD_MARGIN)),
    });
    if (!target) {
      const empty = blocker(0, 0, 0, 0);
      return {
        spotlight: null,
        blockers: [blocker(0, 0, width, height), empty, empty, empty],
        card: {
          x: Math.max(CARD_MARGIN, (width - size.width) / 2),
          y: Math.max(CARD_MARGIN, (height - size.height) / 2),
        },
        pointer: null,
      };
    }
    const spotlight = {
      left: Math.max(SPOTLIGHT_INSET, target.left - SPOTLIGHT_GROWTH),
      top: Math.max(SPOTLIGHT_INSET, target.top - SPOTLIGHT_GROWTH),
      right: Math.min(width - SPOTLIGHT_INSET, target.right + SPOTLIGHT_GROWTH),
      bottom: Math.min(height - SPOTLIGHT_INSET, target.bottom + SPOTLIGHT_GROWTH),
    };
    const blockers = [
      blocker(0, 0, width, spotlight.top),
      blocker(0, spotlight.bottom, width, height),
      blocker(0, spotlight.top, spotlight.left, spotlight.bottom),
      blocker(spotlight.right, spotlight.top, width, spotlight.bottom),
    ];

    let x = spotlight.right + CARD_GAP;
    let y = spotlight.top;
    if (x + size.width > width - CARD_MARGIN) {
      x = Math.max(CARD_MARGIN, Math.min(spotlight.left, width - size.width - CARD_MARGIN));
      y = spotlight.bottom + CARD_GAP;
      if (y + size.height > height - CARD_MARGIN) y = spotlight.top - size.height - CARD_GAP;
    }
    const card = keepInside(x, y);

    const across = spotlight.right - spotlight.left;
    const tip = {
      x: Math.max(spotlight.left + POINTER_LEFT_ROOM,
        Math.min(spotlight.left + across * POINTER_ACROSS, spotlight.right - POINTER_RIGHT_ROOM)),
      y: spotlight.top + (spotlight.bottom - spotlight.top) * POINTER_DOWN,
    };
    const [cornerX, cornerY] = nearestCorner(card, size, tip);
    const pointer = {
      ...tip,
      fromX: clamp(cornerX - tip.x, -POINTER_TRAVEL_X, POINTER_TRAVEL_X),
      fromY: clamp(cornerY - tip.y, -POINTER_TRAVEL_Y, POINTER_TRAVEL_Y),
    };
    return { spotlight, blockers, card, pointer };
  }

  // --- The layer ------------------------------------------------------------

  const POINTER_ARROW = html`<svg class="tour-pointer-arrow" viewBox="0 0 32 32" aria-hidden="true" focusable="false"><path d="M3 3 27 12.5 16.5 16.5 12.5 27Z"/></svg>`;

  const layer = document.createElement('div');
  layer.id = 'dashboard-tour';
  layer.className = 'dashboard-tour';
  layer.hidden = true;
  putMarkup(layer, html`
    <div class="tour-spotlight" aria-hidden="true"></div>
    <div class="tour-blocker" aria-hidden="true"></div>
    <div class="tour-blocker" aria-hidden="true"></div>
    <div class="tour-blocker" aria-hidden="true"></div>
    <div class="tour-blocker" aria-hidden="true"></div>
    <div class="tour-pointer" aria-hidden="true"><span class="tour-pointer-ring"></span>${POINTER_ARROW}</div>
    <section class="tour-card" role="dialog" aria-labelledby="dashboard-tour-title" aria-describedby="dashboard-tour-text" tabindex="-1" translate="no">
      <p class="eyebrow tour-eyebrow"></p>
      <h2 id="dashboard-tour-title" class="tour-title"></h2>
      <p id="dashboard-tour-text" class="tour-text"></p>
      <p class="tour-progress"></p>
      <ol class="tour-dots" aria-hidden="true"></ol>
      <div class="tour-actions">
        <button type="button" class="text-button tour-skip" data-tour-skip>Skip guide</button>
        <span class="tour-moves">
          <button type="button" class="button secondary" data-tour-back>Back</button>
          <button type="button" class="button primary" data-tour-next></button>
        </span>
      </div>
    </section>`);
  document.body.append(layer);

  const spotlightBox = layer.querySelector('.tour-spotlight');
  const blockerBoxes = [...layer.querySelectorAll('.tour-blocker')];
  const pointerBox = layer.querySelector('.tour-pointer');
  const card = layer.querySelector('.tour-card');
  const cardPart = (selector) => card.querySelector(selector);
  const backButton = cardPart('[data-tour-back]');
  const nextButton = cardPart('[data-tour-next]');
  const dots = cardPart('.tour-dots');
  putMarkup(dots, html`${dashboardTourSteps.map(() => html`<li class="tour-dot"></li>`)}`);

  const tourShown = () => !layer.hidden;
  const sessionHolds = () => workspaceReady && dashboardTourSession === workspaceSession;
  const dialogOpen = () => Boolean(document.querySelector('dialog[open]'));

  function frameVisible() {
    const shell = document.querySelector('.shell');
    return Boolean(shell) && !shell.hidden && shell.checkVisibility();
  }

  // The element's box when it is in the page, shown and laid out.
  function visibleBox(element) {
    if (!element?.isConnected || !element.checkVisibility({ visibilityProperty: true })) return null;
    const box = element.getBoundingClientRect();
    return box.width > 0 || box.height > 0 ? box : null;
  }

  function fillCard({ eyebrow, title, text, progress, next, back, current }) {
    cardPart('.tour-eyebrow').textContent = eyebrow;
    cardPart('.tour-title').textContent = title;
    cardPart('.tour-text').textContent = text;
    cardPart('.tour-progress').textContent = progress;
    nextButton.textContent = next;
    backButton.hidden = !back;
    dots.hidden = current < 0;
    [...dots.children].forEach((dot, index) => dot.classList.toggle('is-current', index === current));
  }

  // Plays a CSS animation of `element` again from its start.
  function replay(element, className) {
    element.classList.remove(className);
    void element.offsetWidth;
    element.classList.add(className);
  }

  function place(element, left, top) {
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
  }

  function applyPlacement({ spotlight, blockers, card: corner, pointer }) {
    layer.classList.toggle('is-covering', !spotlight);
    spotlightBox.hidden = !spotlight;
    if (spotlight) {
      place(spotlightBox, spotlight.left, spotlight.top);
      spotlightBox.style.width = `${spotlight.right - spotlight.left}px`;
      spotlightBox.style.height = `${spotlight.bottom - spotlight.top}px`;
    }
    blockers.forEach((box, index) => {
      const element = blockerBoxes[index];
      place(element, box.left, box.top);
      element.style.width = `${box.width}px`;
      element.style.height = `${box.height}px`;
    });
    place(card, corner.x, corner.y);
    pointerBox.hidden = !pointer;
    if (pointer) {
      place(pointerBox, pointer.x, pointer.y);
      pointerBox.style.setProperty('--tour-travel-x', `${pointer.fromX}px`);
      pointerBox.style.setProperty('--tour-travel-y', `${pointer.fromY}px`);
    }
  }

  // --- Lifecycle ------------------------------------------------------------

  function prepareWorkspaceTour(identity) {
    stopDashboardTour(false);
    dashboardTourKey = dashboardTourSeenKey(identity);
  }

  function maybeStartDashboardTour() {
    if (!dashboardTourKey || wasSeen(dashboardTourKey)) return;
    if (!workspaceReady || !frameVisible() || dialogOpen()) return;
    startDashboardTour();
  }

  // True when the tour is shown; else the owner is told why not.
  function startDashboardTour() {
    if (!workspaceReady || !dashboardTourKey || dialogOpen()) {
      toast(CLOSE_DIALOG_TEXT, 'warning');
      return false;
    }
    dashboardTourSession = workspaceSession;
    dashboardTourIndex = -1;
    dashboardTourTarget = null;
    layer.hidden = false;
    fillCard({
      eyebrow: 'A LITTLE HELP TO GET STARTED',
      title: 'Welcome to your workspace',
      text: 'Let’s take a quick look around. Follow the blue pointer and click each highlighted button. This guide won’t add or change your records.',
      progress: `${dashboardTourSteps.length} quick stops · You can skip anytime`,
      next: 'Show me around →',
      back: false,
      current: -1,
    });
    replay(card, 'is-entering');
    positionDashboardTour();
    nextButton.focus({ preventScroll: true });
    return true;
  }

  function stopDashboardTour(markAsSeen) {
    if (markAsSeen && dashboardTourKey) markSeen(dashboardTourKey);
    const wasShown = tourShown();
    const target = dashboardTourTarget;
    layer.hidden = true;
    dashboardTourTarget = null;
    cancelAnimationFrame(dashboardTourFrame);
    dashboardTourFrame = 0;
    dashboardTourIndex = -1;
    if (wasShown) focusAfterTour(target);
  }

  // The control the tour pointed at takes the focus, else the page's
  // heading: never the body, where the next key would go nowhere.
  function focusAfterTour(target) {
    if (visibleBox(target)) {
      target.focus({ preventScroll: true });
      if (document.activeElement === target) return;
    }
    focusPageHeading();
  }

  function finishTour() {
    stopDashboardTour(true);
    toast(READY_TEXT, 'success');
  }

  // The step at `index` or, when its target is not shown, the next one in
  // `direction` that is (going back past the first leaves the step as it is).
  function showStep(index, direction) {
    if (!sessionHolds()) {
      stopDashboardTour(false);
      return;
    }
    const from = dashboardTourIndex;
    let candidate = Math.max(0, index);
    for (;;) {
      if (candidate >= dashboardTourSteps.length) {
        finishTour();
        return;
      }
      if (candidate < 0) candidate = from;
      const step = dashboardTourSteps[candidate];
      if (step.page && page !== step.page) navigate(step.page);
      const target = document.querySelector(step.selector);
      if (visibleBox(target) || (direction < 0 && candidate === from)) {
        dashboardTourIndex = candidate;
        presentStep(step, target);
        return;
      }
      candidate += direction;
    }
  }

  function showDashboardTourStep(index) {
    showStep(index, 1);
  }

  function presentStep(step, target) {
    dashboardTourTarget = target;
    target?.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
    const last = dashboardTourIndex === dashboardTourSteps.length - 1;
    fillCard({
      eyebrow: 'YOUR WORKSPACE, ONE STEP AT A TIME',
      title: step.title,
      text: step.text,
      progress: `Step ${dashboardTourIndex + 1} of ${dashboardTourSteps.length}`,
      next: last ? 'Finish' : 'Next →',
      back: dashboardTourIndex > 0,
      current: dashboardTourIndex,
    });
    target?.focus({ preventScroll: true });
    positionDashboardTour();
    replay(pointerBox, 'is-travelling');
  }

  function positionDashboardTour() {
    if (!tourShown()) return;
    if (!sessionHolds()) {
      stopDashboardTour(false);
      return;
    }
    if (dashboardTourIndex >= 0 && !dashboardTourTarget?.isConnected) {
      // A render replaced the target: the new one takes its place, and the
      // focus it held.
      const lostFocus = !document.activeElement || document.activeElement === document.body;
      dashboardTourTarget = document.querySelector(dashboardTourSteps[dashboardTourIndex].selector);
      if (lostFocus) dashboardTourTarget?.focus({ preventScroll: true });
    }
    const view = { width: window.innerWidth, height: window.innerHeight };
    const size = { width: card.offsetWidth, height: card.offsetHeight };
    applyPlacement(dashboardTourPlacement(view, visibleBox(dashboardTourTarget), size));
    followSlidingTarget();
  }

  // A page just opened slides its cards into place: the spotlight follows the
  // target to where it comes to rest.
  function followSlidingTarget() {
    const target = dashboardTourTarget;
    if (!target) return;
    const sliding = document.getAnimations().filter((animation) => animation.playState === 'running'
      && animation.effect?.getComputedTiming().endTime !== Infinity
      && animation.effect.target instanceof Element && animation.effect.target.contains(target));
    if (sliding.length) {
      Promise.all(sliding.map((animation) => animation.finished))
        .then(scheduleDashboardTourPosition, scheduleDashboardTourPosition);
    }
  }

  function scheduleDashboardTourPosition() {
    if (!tourShown()) return;
    cancelAnimationFrame(dashboardTourFrame);
    dashboardTourFrame = requestAnimationFrame(() => {
      dashboardTourFrame = 0;
      positionDashboardTour();
    });
  }

  // --- Clicks and keys --------------------------------------------------------

  function onCurrentTarget(element) {
    if (dashboardTourIndex < 0) return false;
    return (dashboardTourTarget?.contains(element) ?? false)
      || Boolean(element.closest(dashboardTourSteps[dashboardTourIndex].selector));
  }

  // The target does its own work first (a render may replace it); the tour
  // follows on the next frame, unless that work ended it or moved it on.
  function followTarget() {
    const session = dashboardTourSession;
    const index = dashboardTourIndex;
    requestAnimationFrame(() => {
      if (tourShown() && session === dashboardTourSession && index === dashboardTourIndex) {
        showDashboardTourStep(index + 1);
      }
    });
  }

  // Runs in the capture phase, while a clicked target is still in the page.
  function onClick(event) {
    if (!(event.target instanceof Element)) return;
    const element = event.target;
    const replayButton = element.closest('[data-replay-tour]');
    if (replayButton) {
      if (startDashboardTour() && replayButton.hasAttribute('data-tour-immediate')) showDashboardTourStep(0);
      return;
    }
    if (!tourShown()) return;
    if (card.contains(element)) {
      if (element.closest('[data-tour-skip]')) stopDashboardTour(true);
      else if (element.closest('[data-tour-back]')) showStep(dashboardTourIndex - 1, -1);
      else if (element.closest('[data-tour-next]')) showDashboardTourStep(dashboardTourIndex + 1);
    } else if (onCurrentTarget(element)) {
      followTarget();
    }
  }

  function focusCycle() {
    const stops = [dashboardTourTarget, ...card.querySelectorAll('button')];
    return stops.filter((element) => visibleBox(element));
  }

  function moveFocus(direction) {
    const stops = focusCycle();
    if (!stops.length) return;
    const current = stops.indexOf(document.activeElement);
    const next = current < 0 ? (direction > 0 ? 0 : stops.length - 1)
      : (current + direction + stops.length) % stops.length;
    stops[next].focus({ preventScroll: true });
  }

  // Registered on the window in the capture phase before any other script's
  // key listener, so it sees every key first.
  function onKeyDown(event) {
    if (!tourShown()) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopImmediatePropagation();
      stopDashboardTour(true);
    } else if (event.altKey || event.ctrlKey || event.metaKey) {
      // The workspace's shortcuts would change the page under the tour.
      event.stopImmediatePropagation();
    } else if (event.key === 'Tab') {
      event.preventDefault();
      event.stopImmediatePropagation();
      moveFocus(event.shiftKey ? -1 : 1);
    }
  }

  // A press on a blocker would otherwise take the focus out of the tour.
  layer.addEventListener('mousedown', (event) => {
    if (event.target instanceof Element && event.target.classList.contains('tour-blocker')) event.preventDefault();
  });
  document.addEventListener('click', onClick, true);
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('resize', scheduleDashboardTourPosition);
  document.addEventListener('scroll', scheduleDashboardTourPosition, { capture: true, passive: true });

  // --- The header's Guide button and the Settings section --------------------

  const shortcutsButton = topActions?.querySelector(':scope > .shortcuts-button');
  if (shortcutsButton) {
    putMarkup(shortcutsButton,
      html`<button type="button" class="guide-button" data-replay-tour data-tour-immediate title="Start dashboard guide">${uiIcon('Guide')}<span>Guide</span></button>`,
      'afterend');
  }

  function dashboardGuideSettings() {
    return html`<section class="panel settings-panel guide-panel" data-settings-section="guide" aria-labelledby="guide-heading">
      <p class="eyebrow">A FRIENDLY WALK AROUND</p>
      <h2 id="guide-heading">Getting started</h2>
      <p class="settings-text">Follow the animated pointer to explore services, employees, calendars, clients, waiting lists, monthly and yearly PDF reports, and your first booking. The guide does not create or change records.</p>
      <button type="button" class="button primary" data-replay-tour>Replay dashboard guide →</button>
      <p class="settings-text settings-note">Skip anytime with Skip guide or Escape. Reduced-motion preferences are respected.</p>
    </section>`;
  }

  return {
    dashboardTourSeenKey, dashboardTourPlacement, prepareWorkspaceTour, maybeStartDashboardTour, stopDashboardTour,
    scheduleDashboardTourPosition, dashboardGuideSettings,
  };
})();
