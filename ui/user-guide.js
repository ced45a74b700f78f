'use strict';

// The offline user guide: a Settings section of topics with numbered steps,
// a search that narrows them as the owner types, and a button per topic that
// opens the page or settings section the topic is about. It keeps no state
// beyond its markup, which every render of Settings draws afresh.

// Each topic opens a workspace page (`page`) or selects a settings section
// (`setting`). Steps name the controls by the words they show on screen.
const userGuideTopics = Object.freeze([
  {
    id: 'setup',
    title: 'Set up your business',
    icon: 'Shop',
    summary: 'Start with your business details, opening hours and team.',
    steps: [
      'Open Settings → Shop profile and fill in Shop name, Business type, Contact email, Phone number, Shop address and Currency, then choose Save shop settings.',
      'In Opening hours, tick Closed for the days you are shut and set the opening and closing time of every working day. If new and rescheduled bookings must fit those hours, tick “Require new and rescheduled bookings to fit opening hours” and save again.',
      'Before your first booking, add your services on the Services page, then your roles and employees on the Employees page.',
    ],
    note: 'Changes apply only after a successful save. Each day’s closing time must be later than its opening time, so hours that run past midnight are not supported.',
    setting: 'business',
  },
  {
    id: 'services',
    title: 'Register services and set prices',
    icon: 'Services',
    summary: 'Choose a fixed price or a price that follows duration.',
    steps: [
      'Go to Services and choose Add service. Give it a Service name that no other service already uses.',
      'Under Pricing option, tick Fixed price or Duration-based, then enter the Duration (minutes) in whole minutes and the Price.',
      'An example of Duration-based pricing: enter 30 and 1,000 for a rate of 1,000 per 30 minutes, then change the duration to 60 and the price becomes 2,000. Typing a different price sets a new rate.',
      'Choose Add service to save it, and Edit details on its card to change it later. The catalog shows how many services are registered, 10 cards per page.',
    ],
    note: 'A fixed price stays the same when the duration changes; a duration-based price follows the saved rate. Editing the catalog never reprices bookings you have already made.',
    page: 'Services',
  },
  {
    id: 'employees',
    title: 'Register employees and roles',
    icon: 'Employees',
    summary: 'Organize your team with roles, colors and optional photos.',
    steps: [
      'Go to Employees and choose Add role: type a Role name, pick a Role color and choose Save role. Click a role card later to edit it.',
      'Choose Register employee, type the employee’s Name and pick an existing Position / role. The Employee ID is created for you.',
      'Add a picture with Choose employee photo if you like; without one, the employee’s initials are shown on their role color.',
      'Choose Register employee to save. Find people again by Employee name or ID or by Position / role, and use Edit details to change them later.',
    ],
    page: 'Employees',
  },
  {
    id: 'availability',
    title: 'Set employee availability',
    icon: 'Clock',
    summary: 'Avoid bookings during breaks, time off and busy periods.',
    steps: [
      'On the Employees page, choose Availability in the employee’s row.',
      'Keep “Use the business opening hours” ticked, or untick it for a custom seven-day schedule: untick the days off, set Start and Finish for each working day and, if needed, one break with Break from and Break until.',
      'For leave, choose Add time off and pick From date and Until date; leave both times empty for whole days, or set From time and Until time for part of each day. Set Time between bookings to a gap of 0 to 120 minutes.',
      'Choose Save availability. If upcoming active bookings clash with the new hours, reschedule them first.',
    ],
    note: 'New, rescheduled and reactivated bookings are checked against availability; bookings already in your history stay as they were.',
    page: 'Employees',
  },
  {
    id: 'booking',
    title: 'Create and edit appointments',
    icon: 'Appointments',
    summary: 'Add a booking and check the time before saving.',
    steps: [
      'Choose New appointment and enter the Customer name, Phone number, NIC and Gender, or choose Scan customer QR to fill them from a regular customer’s pass. Email is optional.',
      'Open Customer address to add optional address lines, City and Postal code, then choose Next.',
      'In step two, choose Schedule appointment with an Employee, Date and Time, or Waiting list. Previous takes you back without losing what you typed, and choosing a Service fills in its usual duration and price.',
      'Check Duration (minutes), Service price, Deposit received, Status and Notes, then choose Save appointment and a confirmation appears. Use Edit in the list to change it later.',
    ],
    note: 'An appointment must fit within one day, last 5 to 480 whole minutes, and respect the employee’s availability and other bookings. A deposit cannot be more than the price, and new bookings cannot be dated in the past.',
    page: 'Appointments',
  },
  {
    id: 'status',
    title: 'Change a booking status',
    icon: 'Check',
    summary: 'Keep Pending, Confirmed, Completed, Cancelled and No-show records clear.',
    steps: [
      'On Appointments, type a customer, service or contact into the search box.',
      'Narrow the list with Filter status, or with From date and To date: pick the same date in both for a single day, choose Today for today, or Clear filters to see everything again.',
      'Change a booking’s status in the dropdown on its row, or open it with Edit.',
      'Use Pending until a visit is agreed, Confirmed once it is, Completed after the service, Cancelled when it is called off and No-show when the customer did not come.',
      'After you cancel a booking, review the waiting-list customers offered for the freed slot, or choose Decide later.',
    ],
    note: 'Cancelled and no-show bookings are left out of active totals. Cancelled cards stay on the calendar, faded.',
    page: 'Appointments',
  },
  {
    id: 'calendar',
    title: 'Explore the calendar',
    icon: 'Calendar',
    summary: 'View bookings by day, week, month or year.',
    steps: [
      'On Calendar, choose Day, Week, Month or Year, and narrow it by Employee or Status if you like.',
      'Move around with Jump to date, the ← and → arrows for the previous or next period, or Today.',
      'In Week view each day shows up to five appointments, with its own arrows for more. Changing the period or a filter starts again on the first page.',
      'Select a day or a month to see it in detail, and click a booking card to open it.',
      'Status colors: blue is Confirmed, amber Pending, purple Completed, rose No-show and faded gray Cancelled.',
    ],
    note: 'Cancelled cards can still be clicked, and become clearer when you hover over them or reach them with the keyboard.',
    page: 'Calendar',
  },
  {
    id: 'customers',
    title: 'Manage customers and booking history',
    icon: 'Clients',
    summary: 'Find every booked customer and recognize regular visitors.',
    steps: [
      'Clients lists every customer who has booked, with their number of Bookings and their Last booking.',
      'Filter by Customer name or contact, Booking date from and Booking date to, or Service, and choose View bookings to see a customer’s whole history.',
      'Choose Mark as regular and confirm with Yes, make regular in the popup. There is no minimum number of bookings.',
      'Once a customer is regular, choose Generate QR code to create their pass, or View QR pass to see it again. Standard customers never get a pass automatically.',
    ],
    note: 'The confirmation popup lets you cancel before anything changes.',
    page: 'Clients',
  },
  {
    id: 'qr',
    title: 'Generate print and scan QR passes',
    icon: 'QrPass',
    summary: 'Fill customer details quickly for returning customers.',
    steps: [
      'On Clients, choose Mark as regular for the customer and confirm.',
      'Choose Generate QR code to create a reusable pass, then Print customer pass or Save pass image.',
      'When they come back, choose Scan customer QR in New appointment, allow the camera, and pick one from the Camera list if you have several.',
      'The scan fills in the customer’s name and contact details. Review the service and time before you save.',
    ],
    note: 'A keyboard-style QR scanner also works while the booking form is open. Passes from another business are rejected, and a scan never saves a booking by itself.',
    page: 'Clients',
  },
  {
    id: 'waiting',
    title: 'Use the waiting list',
    icon: 'Waiting list',
    summary: 'Keep customers queued when their preferred time is full.',
    steps: [
      'Go to Waiting list and choose Add customer, or choose Waiting list in step two of New appointment.',
      'Enter the customer’s details once, then choose Next.',
      'Choose the Service, Duration (minutes), a Preferred employee or Any employee, the Available from date, an Estimated service price and Notes, then choose Add to waiting list. No time, deposit or status is needed yet.',
      'Choose Find a slot to search the next 60 days, or pick a later start under Search from another day. Choose a suggested slot, review it and save; the customer leaves the queue only once the appointment is saved.',
    ],
    note: 'Closing the form or a failed save keeps the customer in the queue, and bookings are never created automatically.',
    page: 'Waiting list',
  },
  {
    id: 'overview',
    title: 'Read bookings and earnings',
    icon: 'Overview',
    summary: 'Understand the dashboard totals and graphs.',
    steps: [
      'The top of Overview shows Today’s appointments, Deposits received, Your clients and Balance due.',
      'In Booking activity, switch between This week and Last week to compare them, and tick or untick each status; Show all brings every status back.',
      'Bookings & earnings shows your totals for This month or This year.',
      'Today’s appointments and Your employees show 10 records per page, each list with its own Previous and Next.',
    ],
    note: 'Earnings add up the prices of completed past services, recorded deposits included, so deposits are never counted twice. Collection of final payments is not tracked.',
    page: 'Overview',
  },
  {
    id: 'reports',
    title: 'Download monthly and yearly reports',
    icon: 'Reports',
    summary: 'Review booking totals and save a PDF document.',
    steps: [
      'On Reports, set Report period to Monthly and pick a Month, or to Yearly and type a Year.',
      'Review the booking counts, completed service earnings, recorded deposits and the breakdown by status.',
      'Choose Download PDF report, pick a folder and save, then open the file in any PDF viewer.',
    ],
    note: 'Reports use appointment dates and your current records. Earnings leave out unfinished and future visits, and deposits are already inside service earnings, so they are not counted twice. Final payments, refunds, expenses and taxes are not tracked.',
    page: 'Reports',
  },
  {
    id: 'backups',
    title: 'Back up and restore your data',
    icon: 'Database',
    summary: 'Keep recovery copies of your saved local workspace.',
    steps: [
      'Open Settings → Backups & recovery, tick “Automatically back up my saved workspace”, choose the Backup frequency, the number of Copies to keep and, with Choose another folder…, where the copies go.',
      'Choose Save backup preferences.',
      'Choose Back up now for an immediate copy, or Export backup for an extra JSON copy saved wherever you like.',
      'To go back to a copy, choose Restore copy under Saved backup copies, read the message, tick “I understand that my current booking data will be replaced” and choose Restore backup. A recovery copy of your current saved data is made first.',
    ],
    note: 'Automatic backups run while the app is open, and a missed one catches up at the next check or sign-in. Backups hold customer data, so keep them private, ideally on another drive. Passwords are not included.',
    setting: 'data',
  },
  {
    id: 'personalize',
    title: 'Change appearance language and text size',
    icon: 'Palette',
    summary: 'Make the workspace comfortable to read and use.',
    steps: [
      'Choose Light or Dark in the top bar, or in Settings → Appearance.',
      'In Settings → Language, pick the Interface language, and a Layout direction that follows the language or is set to left to right or right to left.',
      'In Text size & shortcuts, use A− and A+ to change the text size or Reset to go back, and tick or untick Enable keyboard shortcuts.',
      'The Shortcuts button in the top bar lists every key: hold Ctrl + Alt on Windows, or Command + Option on macOS.',
    ],
    note: 'Navigation shortcuts pause while a dialog or the interactive guide is open. Appearance preferences stay on this device.',
    setting: 'reading',
  },
  {
    id: 'help',
    title: 'Troubleshoot common problems',
    icon: 'Guide',
    summary: 'What to check when a booking or scan cannot be completed.',
    steps: [
      'A booking will not save: check the date, the employee’s availability, overlapping bookings, the price and the deposit, and read the message under the form or in the alert.',
      'A QR scan fails: check the camera permission, the light and the selected Camera, and that the customer is regular and the pass belongs to this workspace.',
      'Records seem to be missing: check which business is signed in, your filters, the date period and the page of the list you are on.',
      'A backup fails: check that the backup folder still exists and can be written to, then choose Back up now again, or recover from a backup you know is good.',
    ],
    note: 'Guide in the top bar starts the animated pointer tour, and Getting started in Settings replays it. The tour never changes your records.',
    setting: 'guide',
  },
].map((topic) => Object.freeze({ ...topic, steps: Object.freeze([...topic.steps]) })));

const { userGuideSettings } = (() => {
  const SETTING_LABELS = {
    business: 'Shop profile', data: 'Backups & recovery', reading: 'Text size & shortcuts', guide: 'Getting started',
  };
  const QUICK_START = ['Set your business hours', 'Add services and prices', 'Register employees', 'Create an appointment'];

  // What the owner set in the guide, kept by the page so that a redraw (a
  // save elsewhere) shows it again: the search and the topics opened.
  let searchText = '';
  const openTopics = new Set();

  // What a search reads of each topic, lower-cased once.
  const searchTexts = new Map(userGuideTopics.map((topic) =>
    [topic.id, [topic.title, topic.summary, ...topic.steps, topic.note ?? ''].join(' ').toLocaleLowerCase()]));

  function searchWords(value) {
    return String(value).toLocaleLowerCase().trim().split(/\s+/).filter(Boolean);
  }

  function resultLine(count, searching) {
    return `${count} ${count === 1 ? 'topic' : 'topics'}${searching ? ' found' : ''}`;
  }

  function destinationButton(topic) {
    if (topic.page) {
      return html`<button type="button" class="text-button" data-guide-page="${topic.page}">Open ${topic.page} →</button>`;
    }
    const label = Object.hasOwn(SETTING_LABELS, topic.setting) ? SETTING_LABELS[topic.setting] : 'Settings';
    return html`<button type="button" class="text-button" data-guide-setting="${topic.setting}">Open ${label} →</button>`;
  }

  function topicMatches(id, words) {
    const text = searchTexts.get(id) ?? '';
    return words.every((word) => text.includes(word));
  }

  function topicMarkup(topic, words) {
    const steps = topic.steps.map((step) => html`<li>${step}</li>`);
    const note = topic.note ? html`<p class="guide-topic-note"><strong>Good to know</strong> ${topic.note}</p>` : '';
    const open = openTopics.has(topic.id) ? html` open` : '';
    const hidden = topicMatches(topic.id, words) ? '' : html` hidden`;
    return html`<details class="guide-topic" data-key="guide-topic:${topic.id}" data-guide-topic="${topic.id}"${open}${hidden}>
        <summary>
          <span class="guide-topic-icon" aria-hidden="true">${uiIcon(topic.icon)}</span>
          <span class="guide-topic-text"><strong>${topic.title}</strong><small>${topic.summary}</small></span>
          <span class="guide-chevron" aria-hidden="true">⌄</span>
        </summary>
        <div class="guide-topic-body">
          <ol>${steps}</ol>
          ${note}
          ${destinationButton(topic)}
        </div>
      </details>`;
  }

  function userGuideSettings() {
    // Opened afresh (Settings drawn from another page), the guide starts with
    // no search and every topic closed; a redraw of the page shown keeps both.
    if (!document.querySelector('.user-guide')) {
      searchText = '';
      openTopics.clear();
    }
    const quickStart = QUICK_START.map((item) => html`<li>${item}</li>`);
    const words = searchWords(searchText);
    const shown = userGuideTopics.filter((topic) => topicMatches(topic.id, words)).length;
    return html`<section class="panel settings-panel user-guide" data-settings-section="userguide" aria-labelledby="user-guide-heading">
        <p class="eyebrow">HELP FOR EVERYDAY WORK</p>
        <h2 id="user-guide-heading">User guide</h2>
        <p class="guide-intro">From your first service to a fully booked week. Find a topic below and follow the steps at your own pace.</p>
        <div class="guide-welcome">
          <span class="guide-welcome-icon" aria-hidden="true">${uiIcon('Guide')}</span>
          <div class="guide-welcome-text">
            <strong>New here? Start with a quick walk around.</strong>
            <p>Follow the animated pointer, then use this guide whenever you need a reminder.</p>
          </div>
          <button type="button" class="button secondary" data-replay-tour>Start tour →</button>
        </div>
        <label class="guide-search">
          <span class="guide-search-label">Search the guide</span>
          <input type="search" data-guide-search value="${searchText}" placeholder="Try QR, pricing, backups or calendar…" autocomplete="off" aria-controls="user-guide-topics">
        </label>
        <div class="guide-quick-start">
          <strong>Your first booking in four steps</strong>
          <ol>${quickStart}</ol>
        </div>
        <p class="guide-results" role="status" data-guide-results>${resultLine(shown, words.length > 0)}</p>
        <div id="user-guide-topics" class="guide-topics">${userGuideTopics.map((topic) => topicMarkup(topic, words))}</div>
        <p class="guide-empty" data-guide-empty${shown ? html` hidden` : ''}>No matching topics. Try “booking”, “customer” or “backup”.</p>
      </section>`;
  }

  // A topic matches when every word occurs in it, in any order; the search
  // shows and hides topics but never opens or closes them.
  function search(input) {
    const section = input.closest('.user-guide');
    if (!section) return;
    searchText = input.value;
    const words = searchWords(searchText);
    let count = 0;
    for (const topic of section.querySelectorAll('[data-guide-topic]')) {
      const matches = topicMatches(topic.dataset.guideTopic, words);
      topic.hidden = !matches;
      if (matches) count += 1;
    }
    const results = section.querySelector('[data-guide-results]');
    if (results) results.textContent = resultLine(count, words.length > 0);
    const empty = section.querySelector('[data-guide-empty]');
    if (empty) empty.hidden = count !== 0;
  }

  document.addEventListener('input', (event) => {
    const field = event.target;
    if (field instanceof Element && field.matches('[data-guide-search]')) search(field);
  });

  // A topic's toggle event does not bubble: it is caught on its way down.
  document.addEventListener('toggle', (event) => {
    const topic = event.target;
    if (!(topic instanceof Element) || !topic.matches('details[data-guide-topic]')) return;
    if (topic.open) openTopics.add(topic.dataset.guideTopic);
    else openTopics.delete(topic.dataset.guideTopic);
  }, true);

  document.addEventListener('click', (event) => {
    if (!(event.target instanceof Element)) return;
    const pageButton = event.target.closest('[data-guide-page]');
    if (pageButton) {
      navigate(pageButton.dataset.guidePage);
      return;
    }
    const settingButton = event.target.closest('[data-guide-setting]');
    if (settingButton) selectSettingsSection(settingButton.dataset.guideSetting);
  });

  return { userGuideSettings };
})();
