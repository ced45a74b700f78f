'use strict';

// The launch window's page. Once the splash is painted it tells the core
// (splash_ready), then asks every SPLASH_POLL_MS whether the workspace may be
// entered (splash_can_enter) and, once it may, offers the Enter button
// (splash_enter). In a plain browser there is no core: the page only paints.

(() => {
  const SPLASH_POLL_MS = 350;
  const SPLASH_VIDEO_PATIENCE_MS = 1500;
  const SPLASH_THEME_KEY = 'orvane-theme';
  const SPLASH_READY_TEXT = 'Your workspace is ready.';
  const SPLASH_REFUSED_TEXT = 'Still preparing your workspace…';
  const SPLASH_VIDEOS = { dark: 'assets/launch-dark.webm', light: 'assets/launch-light.webm' };

  const splashVideo = document.getElementById('launch-video');
  const splashEnterButton = document.getElementById('splash-enter');
  const splashStatus = document.getElementById('startup-status');
  const splashReducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
  let splashReadinessTimer = null;

  // The stored choice, else the system's preference. When local storage cannot
  // be used the page keeps the theme it was written with.
  function applySplashTheme() {
    let stored;
    try {
      stored = window.localStorage.getItem(SPLASH_THEME_KEY);
    } catch {
      return;
    }
    const systemDark = window.matchMedia('(prefers-color-scheme: dark)').matches;
    document.body.dataset.theme = stored || (systemDark ? 'dark' : 'light');
  }

  function prepareLaunchVideo() {
    splashVideo.muted = true;
    splashVideo.volume = 0;
    splashVideo.addEventListener('loadeddata', () => splashVideo.classList.add('is-ready'), { once: true });
    splashVideo.src = document.body.dataset.theme === 'dark' ? SPLASH_VIDEOS.dark : SPLASH_VIDEOS.light;
  }

  function stopSplashReadinessTimer() {
    clearInterval(splashReadinessTimer);
    splashReadinessTimer = null;
  }

  // Failures are ignored: the next poll asks again.
  async function checkSplashReadiness() {
    try {
      if (await nativeHost.core.invoke('splash_can_enter') !== true) return;
    } catch {
      return;
    }
    splashEnterButton.disabled = false;
    // The Return key enters: the owner need not reach for the mouse.
    splashEnterButton.focus();
    splashStatus.textContent = SPLASH_READY_TEXT;
    stopSplashReadinessTimer();
  }

  async function enterFromSplash() {
    if (splashEnterButton.disabled || !nativeHost) return;
    splashEnterButton.disabled = true;
    try {
      // On success the core closes this window.
      await nativeHost.core.invoke('splash_enter');
    } catch {
      splashStatus.textContent = SPLASH_REFUSED_TEXT;
      checkSplashReadiness();
    }
  }

  function logosDecoded() {
    const logos = document.querySelectorAll('.startup-brand img');
    return Promise.all(Array.from(logos, (logo) => logo.decode().catch(() => {})));
  }

  // The first frame, a failed video or the patience running out, whichever
  // comes first.
  function launchVideoFrame() {
    if (splashVideo.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(patience);
        splashVideo.removeEventListener('loadeddata', done);
        splashVideo.removeEventListener('error', done);
        resolve();
      };
      const patience = setTimeout(done, SPLASH_VIDEO_PATIENCE_MS);
      splashVideo.addEventListener('loadeddata', done);
      splashVideo.addEventListener('error', done);
    });
  }

  function twoAnimationFrames() {
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  }

  function playLaunchVideo() {
    if (splashReducedMotion.matches) return;
    splashVideo.muted = true;
    Promise.resolve(splashVideo.play())
      .catch(() => {
        splashVideo.muted = true;
        return splashVideo.play();
      })
      .catch(() => {});
  }

  // Reports only once the painted splash is on screen, so the core never shows
  // a window that is still blank.
  async function reportSplashReady() {
    await logosDecoded();
    await launchVideoFrame();
    await document.fonts.ready;
    await twoAnimationFrames();
    if (nativeHost) {
      try {
        await nativeHost.core.invoke('splash_ready');
      } catch {
        return;  // finish_launch still shows the workspace after its longer wait
      }
      splashReadinessTimer = setInterval(checkSplashReadiness, SPLASH_POLL_MS);
      checkSplashReadiness();
    }
    playLaunchVideo();
  }

  applySplashTheme();
  document.getElementById('startup-version').textContent = installedAppVersion;
  prepareLaunchVideo();

  splashReducedMotion.addEventListener('change', (event) => {
    if (event.matches) splashVideo.pause();
  });
  window.addEventListener('pagehide', (event) => {
    if (event.persisted) return;  // kept for a return: it resumes as it was
    splashVideo.pause();
    stopSplashReadinessTimer();
  });
  document.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('#splash-enter')) enterFromSplash();
  });

  reportSplashReady();
})();
