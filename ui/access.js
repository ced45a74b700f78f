'use strict';

// The access screens: the boot of the main page, sign-in and sign-up (local,
// with the portal's account as a second way in), Google sign-in and its
// onboarding form, the step into the workspace, sign-out from anywhere and the
// owner's password change form. Loaded last, it starts the page.

(() => {
  const authRoot = document.getElementById('auth-screen');
  const shell = document.querySelector('.shell');
  const headerActions = document.querySelector('.header-right');
  let setupMode = false;

  const STATUS_UNREADABLE_TEXT =
    'Unable to read your owner account. Please restart the app. Your data has not been changed.';
  const PASSWORDS_DIFFER_TEXT = 'Your passwords do not match.';
  // The core's answer when the Google sign-in that onboarding relies on is
  // gone: only a new Google sign-in, on the sign-in screen, mends it.
  const GOOGLE_SETUP_EXPIRED_TEXT = 'Sign in with Google again to set up this business.';
  // Cloud sign-up texts that mean the portal could not be reached at all; only
  // then is the business registered on this computer instead.
  const UNREACHABLE_PORTAL_MARKS = ['unable to reach', 'failed to fetch', 'network', 'connection'];
  const REMOTE_METHOD_PREFIX = /^Error invoking remote method '[^']+': (?:Error: )?/;

  // The bridge's rejections carry the core's text; a wrapped remote-method
  // error also carries the method's name, which the owner need not see.
  function cleanError(error) {
    const text = error instanceof Error ? error.message : String(error);
    return text.replace(REMOTE_METHOD_PREFIX, '');
  }

  // ---- Markup (constant strings only; outside text goes in afterwards) ----

  const STORY_WEEK = [['M', 16], ['T', 17], ['W', 18], ['T', 19], ['F', 20], ['S', 21], ['S', 22]];
  const STORY_VISITS = [
    ['09:00', '30 min', 'Consultation', 'Everything ready for your next visit'],
    ['10:30', '45 min', 'Follow-up appointment', 'A little care. A lasting connection.'],
  ];

  function accessStory() {
    const week = STORY_WEEK.map(([day, date]) => html`
      <li class="story-day${date === 17 ? ' selected' : ''}"><span>${day}</span><strong>${date}</strong></li>`);
    const visits = STORY_VISITS.map(([time, length, name, note]) => html`
      <li class="story-visit">
        <span class="story-visit-time"><strong>${time}</strong><small>${length}</small></span>
        <span class="story-visit-text"><strong>${name}</strong><small>${note}</small></span>
      </li>`);
    return html`
      <aside class="auth-story auth-story-refined">
        <a class="brand auth-brand" href="#" aria-label="Orvane Bookings">
          <img class="brand-logo" src="assets/dashboard-logo.svg" alt="" width="40" height="40">
          <span class="brand-words">
            <img class="brand-wordmark" src="assets/orvane-wordmark.svg" alt="Orvane" width="94" height="45">
            <span class="brand-line">BOOKINGS</span>
          </span>
        </a>
        <div class="story-copy">
          <p class="story-kicker">A LITTLE MORE ROOM TO BREATHE</p>
          <h2 class="story-title">Beautifully planned.<br><span>Effortlessly yours.</span></h2>
          <p class="story-text">A calmer way to bring your appointments,<br>your people, and your day together.</p>
        </div>
        <figure class="story-art" role="img" aria-label="Illustration of a sample appointment schedule">
          <figcaption class="story-caption">YOUR DAY, IN HARMONY</figcaption>
          <div class="story-stage">
            <div class="story-card">
              <p class="story-card-label">SAMPLE SCHEDULE</p>
              <p class="story-card-title">A lovely day ahead.</p>
              <ol class="story-week">${week}</ol>
              <ol class="story-visits">${visits}</ol>
              <p class="story-card-foot"><span>Thoughtfully organized</span><span class="story-card-link">View your day <span>↗</span></span></p>
            </div>
            <div class="story-confirmation">
              <span class="story-check">✓</span>
              <span class="story-confirmation-text"><strong>All set. All together.</strong><small>More time for what you do best.</small></span>
              <span class="story-sparkle">✧</span>
            </div>
          </div>
        </figure>
        <p class="story-note"><span class="story-note-mark" aria-hidden="true">◇</span>Your business. Your space. Your pace.</p>
        <p class="story-bottom"><span>PRIVATE BY DESIGN</span><span>POWERED BY ORVANE SOLUTIONS</span></p>
      </aside>`;
  }

  // One labelled input; `id` ties the label to it. Attributes are constants.
  // A half field shares its row with the next one on wide screens; `extra`
  // is the reveal button of a password.
  function field(id, label, name, attributes, { half = false, extra = '' } = {}) {
    return html`
      <div class="auth-field${half ? ' half' : ''}">
        <label for="${id}">${label}</label>
        <div class="auth-input${extra ? ' with-reveal' : ''}"><input id="${id}" name="${name}" ${attributes}>${extra}</div>
      </div>`;
  }

  const HALF = { half: true };

  function revealButton(id) {
    return html`<button type="button" id="${id}" class="auth-reveal" aria-label="Show password">Show</button>`;
  }

  function submitButton(label, id = '') {
    return html`<button type="submit" class="auth-submit"${id ? html` id="${id}"` : ''}><span>${label}</span><span class="auth-submit-arrow" aria-hidden="true">↗</span></button>`;
  }

  const TRUST_NOTE = html`
    <div class="auth-trust">
      <span class="auth-trust-mark" aria-hidden="true">◈</span>
      <span class="auth-trust-text"><strong>Stored on this device</strong><small>Your bookings stay local throughout your usage.</small></span>
    </div>`;

  const ENTRY_FOOTER =
    html`<footer class="auth-entry-footer"><strong>Orvane Bookings</strong><span>Desktop edition</span></footer>`;

  function formHead(eyebrow, heading) {
    return html`
      <p class="auth-eyebrow"><span class="auth-symbol" aria-hidden="true">↗</span>${eyebrow}</p>
      <h1 class="auth-heading">${heading}</h1>`;
  }

  function accessFields(signup) {
    const extra = signup ? [
      field('access-owner-name', 'Your full name', 'ownerName', html`type="text" required maxlength="100" autocomplete="name"`, HALF),
      field('access-business', 'Business name', 'business', html`type="text" required maxlength="80" autocomplete="organization"`, HALF),
      field('access-category', 'Business type', 'category', html`type="text" required maxlength="80" placeholder="e.g. Salon, clinic, repair shop" autocomplete="off"`, HALF),
      field('access-phone', 'Business phone (optional)', 'phone', html`type="tel" maxlength="50" autocomplete="tel"`, HALF),
    ] : '';
    const password = signup
      ? html`type="password" required minlength="8" maxlength="128" placeholder="At least 8 characters" autocomplete="new-password"`
      : html`type="password" required minlength="1" maxlength="128" placeholder="Enter your password" autocomplete="current-password"`;
    const confirm = signup
      ? field('access-confirm', 'Confirm password', 'confirm', html`type="password" required minlength="8" maxlength="128" placeholder="Enter your password again" autocomplete="new-password"`, HALF)
      : '';
    return html`${extra}
      ${field('access-email', 'Email address', 'email', html`type="email" required maxlength="200" autocomplete="username" placeholder="you@yourbusiness.com"`)}
      ${field('access-password', 'Password', 'password', password, { half: signup, extra: revealButton('reveal-password') })}
      ${confirm}`;
  }

  function accessForm(signup) {
    if (!window.desktop) {
      return html`
        <div class="auth-preview">
          <p>Browser preview · Sign-in protection is available in the desktop application.</p>
          <button type="button" id="preview-entry" class="auth-submit">Explore the preview ↗</button>
        </div>`;
    }
    return html`
      <form id="access-form" class="auth-form">
        ${accessFields(signup)}
        <p id="access-error" class="auth-error" role="alert"></p>
        ${submitButton(signup ? 'Create business account' : 'Sign in to workspace')}
      </form>
      <p class="auth-help">${signup
    ? 'Stored securely on this computer. Works offline after setup.'
    : 'Sign in to open your appointment management dashboard.'}</p>`;
  }

  function accessScreenMarkup(signup) {
    const pressed = (mode) => String(signup === (mode === 'signup'));
    return html`
      ${formHead('OWNER ACCESS', signup ? 'Create your workspace' : 'Welcome back.')}
      <p class="auth-lead">${signup
    ? 'Register your business on this computer.'
    : 'Sign in with your email to open your business workspace.'}</p>
      <div class="auth-tabs" role="group" aria-label="Account access">
        <button type="button" class="auth-tab" data-access="login" aria-pressed="${pressed('login')}">Sign in</button>
        <button type="button" class="auth-tab" data-access="signup" aria-pressed="${pressed('signup')}">Sign up</button>
      </div>
      <button type="button" id="google-auth-design" class="auth-google">
        <span class="auth-google-mark" aria-hidden="true">G</span>
        <span id="google-auth-label">${googleLabel(signup)}</span>
      </button>
      <p class="auth-divider"><span>or continue with email</span></p>
      ${accessForm(signup)}`;
  }

  function googleLabel(signup) {
    return signup ? 'Sign up with Google' : 'Sign in with Google';
  }

  function googleSetupMarkup() {
    return html`
      ${formHead('GOOGLE ONBOARDING', 'Business details')}
      <p class="auth-lead">Your Google sign-in is verified. Configure your business and set an offline master password.</p>
      <div class="auth-google-badge">
        <span id="google-setup-avatar" class="avatar" aria-hidden="true"></span>
        <span class="auth-google-user" translate="no"><strong class="auth-google-name"></strong><small class="auth-google-email"></small></span>
        <span class="auth-pill">Verified</span>
      </div>
      <form id="google-setup-form" class="auth-form">
        ${field('google-setup-business', 'Business name', 'business', html`type="text" required maxlength="80" placeholder="e.g. Acme Studio" autocomplete="organization"`, HALF)}
        ${field('google-setup-category', 'Business category', 'category', html`type="text" required maxlength="80" placeholder="e.g. Salon, clinic, repair shop" autocomplete="off"`, HALF)}
        ${field('google-setup-owner-name', 'Your full name', 'ownerName', html`type="text" required maxlength="100" autocomplete="name"`, HALF)}
        ${field('google-setup-phone', 'Business phone (optional)', 'phone', html`type="tel" maxlength="50" placeholder="e.g. +1 555-0199" autocomplete="tel"`, HALF)}
        ${field('google-setup-password', 'Offline master password', 'password', html`type="password" required minlength="8" maxlength="128" placeholder="At least 8 characters" autocomplete="new-password"`, { half: true, extra: revealButton('reveal-google-password') })}
        ${field('google-setup-confirm', 'Confirm master password', 'confirm', html`type="password" required minlength="8" maxlength="128" placeholder="Enter your password again" autocomplete="new-password"`, HALF)}
        <p id="google-setup-error" class="auth-error" role="alert"></p>
        ${submitButton('Launch your workspace', 'google-setup-submit')}
      </form>
      <button type="button" id="google-setup-cancel" class="auth-text-button">← Return to sign in</button>
      <p class="auth-help">The offline password lets you open your workspace even if you are offline.</p>`;
  }

  // ---- Screens ----

  function resetFrameAvatars() {
    setWorkspaceOwnerPicture(undefined);
    for (const avatar of document.querySelectorAll('.profile .avatar, .header-right>.avatar')) {
      renderAccountAvatar(avatar, 'Workspace owner');
    }
  }

  // Both access screens share the layout: the story, then the entry column
  // with the theme switch, the given form area, the trust note and footer.
  // Each screen is drawn anew, with its own bindings; it keeps nothing of the
  // last one.
  function showAccessLayout(formAreaMarkup) {
    setAccessWindow(true);
    shell.hidden = true;
    authRoot.hidden = false;
    putMarkup(authRoot, html`
      <div class="auth-layout">
        ${accessStory()}
        <section class="auth-entry">
          <div class="auth-theme">${themeSwitch()}</div>
          <div class="auth-form-wrap">${formAreaMarkup}${TRUST_NOTE}</div>
          ${ENTRY_FOOTER}
        </section>
      </div>`, 'inside', { fresh: true });
    // The brand link is only a picture here; it leads nowhere.
    authRoot.querySelector('.auth-brand').addEventListener('click', (event) => event.preventDefault());
  }

  // The owner types as soon as a screen shows, so its first field has the
  // focus. Under the start-up screen nothing can take it: boot asks again.
  function focusFirstField() {
    authRoot.querySelector('.auth-form input')?.focus({ preventScroll: true });
  }

  function bindReveal(button) {
    const input = button.parentElement.querySelector('input');
    button.addEventListener('click', () => {
      const show = input.type === 'password';
      input.type = show ? 'text' : 'password';
      button.textContent = show ? 'Hide' : 'Show';
      button.setAttribute('aria-label', `${button.textContent} password`);
    });
  }

  function showAccess(mode, message = '') {
    resetFrameAvatars();
    setupMode = mode === 'signup';
    showAccessLayout(accessScreenMarkup(setupMode));
    for (const tab of authRoot.querySelectorAll('[data-access]')) {
      const target = tab.dataset.access;
      tab.addEventListener('click', () => {
        if ((target === 'signup') !== setupMode) showAccess(target);
      });
    }
    authRoot.querySelector('#google-auth-design').addEventListener('click', (event) => {
      googleSignIn(event).catch(() => {});
    });
    authRoot.querySelector('#access-form')?.addEventListener('submit', (event) => {
      signIn(event).catch(() => {});
    });
    authRoot.querySelector('#preview-entry')?.addEventListener('click', () => {
      enterWorkspace().catch(() => {});
    });
    const reveal = authRoot.querySelector('#reveal-password');
    if (reveal) bindReveal(reveal);
    if (message) authRoot.querySelector('#access-error').textContent = message;
    focusFirstField();
  }

  function setAccessBusy(form, busy) {
    const submit = form.querySelector('.auth-submit');
    submit.disabled = busy;
    if (busy) submit.setAttribute('aria-busy', 'true');
    else submit.removeAttribute('aria-busy');
    for (const tab of authRoot.querySelectorAll('[data-access]')) tab.disabled = busy;
  }

  function portalUnreachable(message) {
    const text = message.toLowerCase();
    return UNREACHABLE_PORTAL_MARKS.some((mark) => text.includes(mark));
  }

  // A cloud account first; when the portal cannot be reached at all, the
  // business is registered on this computer instead. Any answer the portal
  // did give (a taken address, a refused password) stands.
  async function signUp(fields) {
    const { ownerName, email, password, business, category } = fields;
    const phone = fields.phone || '';
    try {
      await window.desktop.cloudSignup(ownerName, email, password, phone, business, category);
      return;
    } catch (error) {
      const message = cleanError(error);
      if (message.toLowerCase().includes('already exists') || !portalUnreachable(message)) throw error;
    }
    await window.desktop.register(email, password, { ownerName, business, category, phone });
    await window.desktop.login(email, password);
  }

  // The local account first, then the portal's; when both refuse, the local
  // text is the one shown.
  async function signInOwner(email, password) {
    try {
      await window.desktop.login(email, password);
    } catch (localError) {
      try {
        await window.desktop.cloudLogin(email, password);
      } catch {
        throw localError;
      }
    }
  }

  async function signIn(event) {
    event.preventDefault();
    const form = event.currentTarget;
    const fields = Object.fromEntries(new FormData(form));
    const error = form.querySelector('#access-error');
    if (setupMode && fields.password !== fields.confirm) {
      error.textContent = PASSWORDS_DIFFER_TEXT;
      return;
    }
    error.textContent = '';
    setAccessBusy(form, true);
    let entered = false;
    try {
      if (setupMode) await signUp(fields);
      else await signInOwner(fields.email, fields.password);
      form.reset();
      entered = true;
    } catch (failure) {
      error.textContent = cleanError(failure);
    } finally {
      setAccessBusy(form, false);
    }
    if (entered && accessShown()) await enterWorkspace();
  }

  // The email form and the Google option can both be under way; whichever
  // finishes second finds the workspace already entered and stops there.
  function accessShown() {
    return !authRoot.hidden;
  }

  async function googleSignIn(event) {
    const button = event.currentTarget;
    if (!window.desktop) return;
    const label = button.querySelector('#google-auth-label');
    const error = authRoot.querySelector('#access-error');
    button.disabled = true;
    label.textContent = 'Opening browser for Google sign-in…';
    error.textContent = '';
    let answer;
    try {
      answer = await window.desktop.googleLogin();
    } catch (failure) {
      // A tab switched meanwhile has rebuilt the screen: the failure belongs
      // on the screen as it is now.
      if (!accessShown()) return;
      authRoot.querySelector('#access-error').textContent = cleanError(failure);
      const current = authRoot.querySelector('#google-auth-design');
      current.querySelector('#google-auth-label').textContent = googleLabel(setupMode);
      current.disabled = false;
      return;
    }
    if (!accessShown()) return;
    if (answer?.needsSetup) showGoogleSetup(answer.user ?? {});
    else await enterWorkspace();
  }

  function showGoogleSetup(user) {
    const name = user.name || 'Google User';
    showAccessLayout(googleSetupMarkup());
    renderAccountAvatar(authRoot.querySelector('#google-setup-avatar'), name, user.picture);
    authRoot.querySelector('.auth-google-name').textContent = name;
    authRoot.querySelector('.auth-google-email').textContent = user.email;
    const form = authRoot.querySelector('#google-setup-form');
    form.elements.ownerName.value = user.name || '';
    bindReveal(authRoot.querySelector('#reveal-google-password'));
    authRoot.querySelector('#google-setup-cancel').addEventListener('click', () => showAccess('login'));
    form.addEventListener('submit', (submitEvent) => {
      submitEvent.preventDefault();
      completeGoogleSetup(form, user.email).catch(() => {});
    });
    focusFirstField();
  }

  function googleSetupProblem(password, confirm) {
    if (password !== confirm) return PASSWORDS_DIFFER_TEXT;
    if (password.length < 8) return 'Password must be at least 8 characters.';
    return '';
  }

  async function completeGoogleSetup(form, email) {
    const fields = Object.fromEntries(new FormData(form));
    const error = form.querySelector('#google-setup-error');
    const submit = form.querySelector('#google-setup-submit');
    const problem = googleSetupProblem(fields.password, fields.confirm);
    if (problem) {
      error.textContent = problem;
      return;
    }
    submit.disabled = true;
    submit.setAttribute('aria-busy', 'true');
    error.textContent = '';
    const details = {
      ownerName: fields.ownerName.trim(),
      business: fields.business.trim(),
      category: fields.category.trim(),
      phone: (fields.phone || '').trim(),
    };
    try {
      await window.desktop.completeGoogleSetup({ email, password: fields.password, details });
    } catch (failure) {
      const message = cleanError(failure);
      if (message === GOOGLE_SETUP_EXPIRED_TEXT) {
        showAccess('login', message);
        return;
      }
      error.textContent = message;
      submit.disabled = false;
      submit.removeAttribute('aria-busy');
      return;
    }
    await enterWorkspace();
  }

  async function enterWorkspace() {
    setAccessWindow(false);
    showStartupScreen('Preparing your dashboard…');
    authRoot.hidden = true;
    authRoot.replaceChildren();
    shell.hidden = true;
    const session = workspaceSession;
    try {
      await loadWorkspace();
      // A sign-out during the load has put the access screen back.
      if (session === workspaceSession) shell.hidden = false;
    } finally {
      await hideStartupScreen();
    }
    if (session === workspaceSession) maybeStartDashboardTour();
  }

  // ---- Workspace-wide listeners ----

  // A second click while the first sign-out waits for the core adds nothing.
  let signingOut = false;

  async function signOut() {
    if (window.desktop) {
      try {
        await window.desktop.logout();
      } catch {
        toast('Could not sign out. Please try again.');
        return;
      }
    }
    endWorkspaceSession();
    showAccess('login');
  }

  document.addEventListener('click', (event) => {
    if (signingOut || !(event.target instanceof Element) || !event.target.closest('[data-signout]')) return;
    signingOut = true;
    signOut().catch(() => {}).finally(() => { signingOut = false; });
  });

  async function changePassword(form) {
    if (isWorking('password change')) return;
    const fields = Object.fromEntries(new FormData(form));
    const error = form.querySelector('#password-error');
    if (!canChangeWorkspacePassword) {
      error.textContent = 'Password changes are unavailable for this sign-in. Manage your Google password in your Google Account.';
      return;
    }
    if (fields.next !== fields.confirm) {
      error.textContent = 'Your new passwords do not match.';
      return;
    }
    // Busy, not disabled: the pressed button keeps the focus through the
    // change and after a refusal.
    const work = beginWork(form.querySelector('button[type="submit"], button:not([type])'), { task: 'password change' });
    const session = workspaceSession;
    try {
      if (window.desktop) await window.desktop.changePassword(fields.current, fields.next);
      // The owner signed out meanwhile: this form and its session are gone.
      if (session !== workspaceSession || !workspaceReady) return;
      form.reset();
      error.textContent = '';
      toast('Password updated');
    } catch (failure) {
      if (session === workspaceSession && workspaceReady) error.textContent = cleanError(failure);
    } finally {
      work.end();
    }
  }

  document.addEventListener('submit', (event) => {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || form.id !== 'password-form') return;
    event.preventDefault();
    changePassword(form).catch(() => {});
  });

  // ---- Start ----

  // Just before the avatar: the Shortcuts button stays first among the header's actions.
  putMarkup(headerActions.querySelector(':scope > .avatar'), themeSwitch(), 'beforebegin');
  if (window.desktop) {
    putMarkup(headerActions, html`<button type="button" class="access-signout" data-signout>Sign out ↗</button>`,
      'beforeend');
  }

  function showStatusUnreadable() {
    setAccessWindow(true);
    shell.hidden = true;
    authRoot.hidden = false;
    const panel = document.createElement('div');
    panel.className = 'empty auth-unreadable';
    panel.textContent = STATUS_UNREADABLE_TEXT;
    authRoot.replaceChildren(panel);
  }

  async function boot() {
    showStartupScreen('Starting your desktop workspace…');
    let signedIn = false;
    try {
      const status = window.desktop
        ? await window.desktop.authStatus()
        : { configured: false, signedIn: false };
      signedIn = Boolean(status.signedIn);
      if (!signedIn) showAccess(status.configured ? 'login' : 'signup');
    } catch {
      showStatusUnreadable();
    }
    // The workspace reports its own failures and ends the start-up itself;
    // a refused launch report must not read as an unreadable account.
    if (signedIn) {
      await enterWorkspace();
      return;
    }
    // With the core, the start-up screen goes at once and only then is the
    // launch reported, which lets the window show: the first field takes the
    // focus in between.
    const launchReported = hideStartupScreen();
    focusFirstField();
    await launchReported;
  }

  // Nothing on this page could mend a refused finish_launch.
  boot().catch(() => {});
})();
