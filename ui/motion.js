'use strict';

// Motion on the main page. The start-up screen covers the page while it
// starts and leaves once, telling the core that the launch has finished. On
// the desktop the main window is still hidden while it shows, so only the
// browser preview ever sees it: there it stays at least
// STARTUP_PREVIEW_HOLD_MS, so the brand is not a flash.
//
// In the workspace: the loading skeleton shown while a document loads, and
// the entrance of a page's outer cards when the owner changes pages. The
// system's reduced-motion preference switches entrances off.

const startupShownAt = Date.now();
let startupFinished = false;

const { showStartupScreen, hideStartupScreen } = (() => {
  const STARTUP_PREVIEW_HOLD_MS = 8000;

  document.getElementById('startup-version').textContent = installedAppVersion;

  // While the start-up screen covers the page, what lies under it takes no
  // input and no focus.
  function setStartupScreenCovering(covering) {
    document.getElementById('startup-screen').hidden = !covering;
    for (const region of document.querySelectorAll('.shell, #auth-screen')) region.inert = covering;
  }

  function showStartupScreen(message) {
    if (startupFinished) return;
    document.getElementById('startup-status').textContent = message;
    setStartupScreenCovering(true);
  }

  function startupPreviewHold() {
    const remaining = startupShownAt + STARTUP_PREVIEW_HOLD_MS - Date.now();
    return new Promise((resolve) => setTimeout(resolve, Math.max(0, remaining)));
  }

  // Settles when the core has answered finish_launch; its refusal reaches the
  // caller.
  async function hideStartupScreen() {
    if (startupFinished) return;
    if (!nativeHost) await startupPreviewHold();
    // Another call may have finished the start-up during the hold.
    if (startupFinished) return;
    startupFinished = true;
    setStartupScreenCovering(false);
    if (nativeHost) await nativeHost.core.invoke('finish_launch');
  }

  return { showStartupScreen, hideStartupScreen };
})();

const { revealPage, finishEntrances, showWorkspaceLoading } = (() => {
  const ENTRANCE_MS = 420;
  const ENTRANCE_STAGGER_MS = 35;
  const ENTRANCE_STAGGER_STEPS = 6;
  const ENTRANCE_EASING = 'cubic-bezier(.2,.75,.25,1)';
  const OUTER_CARDS = '.page-title, .day-banner, .stat, .panel, .up-next';

  const motionPreference = window.matchMedia('(prefers-reduced-motion: reduce)');
  let renderedPage = '';
  let entranceAnimations = [];

  function finishEntrances() {
    for (const animation of entranceAnimations) animation.cancel();
    entranceAnimations = [];
  }

  motionPreference.addEventListener('change', () => {
    if (motionPreference.matches) finishEntrances();
  });

  // Only cards that no panel holds move, so nested cards never carry two
  // transforms at once.
  function outerCards(content) {
    return [...content.querySelectorAll(OUTER_CARDS)]
      .filter((card) => !card.parentElement.closest('.panel'));
  }

  function revealPage() {
    const changed = page !== renderedPage;
    renderedPage = page;
    finishEntrances();
    if (!changed || motionPreference.matches) return;
    entranceAnimations = outerCards(document.getElementById('content')).map((card, index) =>
      card.animate(
        [{ opacity: 0, transform: 'translateY(10px)' }, { opacity: 1, transform: 'none' }],
        {
          duration: ENTRANCE_MS,
          delay: Math.min(index, ENTRANCE_STAGGER_STEPS) * ENTRANCE_STAGGER_MS,
          easing: ENTRANCE_EASING,
          fill: 'backwards',
        }));
  }

  // Built when shown: `html` comes from app.js, which loads after this script.
  function skeleton() {
    const four = (piece) => Array.from({ length: 4 }, () => piece);
    return html`
    <div class="workspace-loading">
      <p class="loading-status" role="status"><span class="loading-spinner" aria-hidden="true"></span>Opening your workspace…</p>
      <div class="skeleton-page" aria-hidden="true">
        <div class="skeleton skeleton-heading"></div>
        <div class="skeleton skeleton-banner"></div>
        <div class="skeleton-stats">${four(html`<div class="skeleton-stat"><div class="skeleton skeleton-line"></div><div class="skeleton skeleton-line short"></div><div class="skeleton skeleton-number"></div></div>`)}</div>
        <div class="skeleton-panel">${four(html`<div class="skeleton skeleton-row"></div>`)}</div>
      </div>
    </div>`;
  }

  function showWorkspaceLoading() {
    finishEntrances();
    renderedPage = '';
    const content = document.getElementById('content');
    content.setAttribute('aria-busy', 'true');
    putMarkup(content, skeleton(), 'inside', { fresh: true });
    document.getElementById('save-status').textContent = 'Opening workspace';
  }

  return { revealPage, finishEntrances, showWorkspaceLoading };
})();
